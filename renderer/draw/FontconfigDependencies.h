#pragma once

#include <string>
#include <vector>

namespace rasterline {

// Everything fontconfig's answer for the face file depended on, read after
// fontconfig has loaded its configuration.
struct FontconfigDependencies {
    // The configuration files it read and their folders, the folders a user
    // configuration would be read from, every file or folder a
    // configuration includes (also the missing ones it may ignore), the
    // font folders, the font caches, and the face file.
    std::vector<std::string> paths;
    // The working folder, when a configuration names a font folder relative
    // to it (<dir prefix="cwd">); empty otherwise.
    std::string workingFolder;
};

FontconfigDependencies collectFontconfigDependencies(const std::string &faceFile);

// What one configuration file's text adds: each <include> target resolved
// (against its own folder, $XDG_CONFIG_HOME for prefix="xdg", the home for
// "~"), and whether a <dir> is relative to the working folder. Exposed for
// the tests.
void scanConfiguration(const std::string &text, const std::string &folder, std::vector<std::string> &includes,
                       bool &relativeToWorkingFolder);

}  // namespace rasterline
