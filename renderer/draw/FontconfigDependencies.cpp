/*
 * Gathers every path whose change could alter fontconfig's answer for a face: the configuration
 * files, folders, font folders and caches fontconfig reports once loaded, the per-user
 * configuration locations, and the face file itself. Each configuration file fontconfig lists is
 * also read and scanned for <include> targets, which fontconfig leaves out of its list when they
 * are missing, and for <dir> entries taken from the working folder. When such a <dir> appears, the
 * working folder is recorded as well.
 */
#include "renderer/draw/FontconfigDependencies.h"

#include "util/posix/CurrentFolder.h"
#include "util/posix/RegularFile.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <regex>

using glyphpress::currentFolder;
using glyphpress::readRegularFile;

namespace rasterline {

namespace {

constexpr std::size_t kMaxConfigBytes = 1 << 20;

// $HOME, empty when it is unset or not absolute (fontconfig then skips
// what it would name).
std::string homeFolder()
{
    const char *home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) : std::string();
}

std::string configHome()
{
    // XDG_CONFIG_HOME is used only when absolute; otherwise HOME=/home/u gives /home/u/.config,
    // and with neither usable the result is empty, so callers add nothing.
    if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return xdg;
    const std::string home = homeFolder();
    return home.empty() ? home : home + "/.config";
}

std::string prefixOf(const std::string &attributes)
{
    // Takes the quoted value of a prefix attribute from a tag's attribute text, e.g. `
    // prefix="xdg"` gives xdg; without one the result is empty.
    static const std::regex prefix(R"(prefix\s*=\s*["']([^"']*)["'])");
    std::smatch m;
    return std::regex_search(attributes, m, prefix) ? m[1].str() : std::string();
}

std::string trimmed(const std::string &s)
{
    const std::size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::string();
    // For "  a b \n", first is 2 and the last non-blank is 4, so the result is the three
    // characters "a b".
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

void scanConfiguration(const std::string &text, const std::string &folder, std::vector<std::string> &includes,
                       bool &relativeToWorkingFolder)
{
    // A tag's text may hold no '<', so group 2 is the plain text between the tags and group 1 the
    // attributes.
    static const std::regex include(R"(<include\b([^>]*)>([^<]*)</include\s*>)");
    static const std::regex dir(R"(<dir\b([^>]*)>([^<]*)</dir\s*>)");
    for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it) {
        const std::string name = trimmed((*it)[2].str());
        if (name.empty())
            continue;
        // An xdg include joins the config home, a leading ~ is replaced by $HOME (e.g. ~/f.conf
        // becomes /home/u/f.conf), an absolute name stays, and any other name joins the including
        // file's folder; an unusable home drops the include.
        if (prefixOf((*it)[1].str()) == "xdg") {
            if (const std::string home = configHome(); !home.empty())
                includes.push_back(home + "/" + name);
        } else if (name[0] == '~') {
            if (const std::string home = homeFolder(); !home.empty())
                includes.push_back(home + name.substr(1));
        } else {
            includes.push_back(name[0] == '/' ? name : folder + "/" + name);
        }
    }
    for (std::sregex_iterator it(text.begin(), text.end(), dir), end; it != end; ++it) {
        const std::string name = trimmed((*it)[2].str());
        const std::string prefix = prefixOf((*it)[1].str());
        // Without a prefix, or with "cwd" or "default", a relative folder is
        // taken from the working folder of the run.
        if (!name.empty() && name[0] != '/' && name[0] != '~' && prefix != "xdg" && prefix != "relative")
            relativeToWorkingFolder = true;
    }
}

FontconfigDependencies collectFontconfigDependencies(const std::string &faceFile)
{
    FontconfigDependencies out;
    std::vector<std::string> &deps = out.paths;
    bool relativeToWorkingFolder = false;
    // withParent also records each path's folder, except when the path has no slash or its only
    // slash is the leading one.
    auto add = [&](FcStrList *list, bool withParent, bool isConfiguration) {
        if (!list)
            return;
        while (FcChar8 *s = FcStrListNext(list)) {
            const std::string path(reinterpret_cast<const char *>(s));
            deps.push_back(path);
            const std::size_t slash = path.rfind('/');
            // A path with no slash is scanned as relative to ".".
            const std::string folder = slash != std::string::npos ? path.substr(0, slash) : std::string(".");
            if (withParent && slash != std::string::npos && slash > 0)
                deps.push_back(folder);
            // What the configuration names beyond what fontconfig lists: the
            // includes it skipped because they were missing, and font folders
            // taken from the working folder.
            if (std::string text; isConfiguration && readRegularFile(path.c_str(), kMaxConfigBytes, text) == 0)
                scanConfiguration(text, folder, deps, relativeToWorkingFolder);
        }
        FcStrListDone(list);
    };
    // Only the configuration files are scanned; font folders are listed without their parents.
    add(FcConfigGetConfigFiles(nullptr), true, true);
    add(FcConfigGetConfigDirs(nullptr), true, false);
    add(FcConfigGetFontDirs(nullptr), false, false);
    add(FcConfigGetCacheDirs(nullptr), true, false);
    // These are listed whether or not they exist, so a user configuration that appears later still
    // counts among the dependencies.
    if (const std::string home = configHome(); !home.empty()) {
        for (const char *p : {"", "/fontconfig", "/fontconfig/fonts.conf", "/fontconfig/conf.d"})
            deps.push_back(home + p);
    }
    if (const std::string home = homeFolder(); !home.empty()) {
        for (const char *p : {"/.fonts.conf", "/.fonts.conf.d", "/.fonts"})
            deps.push_back(home + p);
    }
    deps.push_back(faceFile);
    if (relativeToWorkingFolder)
        out.workingFolder = currentFolder().value_or("?");
    return out;
}

}  // namespace rasterline
