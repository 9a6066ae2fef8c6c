/*
 * Turns a command line into an Invocation and renders the help for the same options.
 * parseInvocation walks the arguments; each "--name" or "--name=value" is looked up in the
 * kOptions table, whose set function checks the value and writes it into the Invocation or fills
 * why, which becomes the message of a Bad invocation. The number, colour, margin and face parsers
 * feed those setters, and the most of them rest on parseNumber. After every option is read, checks
 * that need all of them at once run: the pixels per em, grey colours, and which options go
 * together, and these pick the invocation's Kind.
 */
#include "renderer/cli/Options.h"

#include "util/look/LookOptions.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace rasterline {

namespace {

// Reads a plain decimal number (no sign, no exponent, no "nan" or "inf").
std::optional<double> parseNumber(std::string_view text)
{
    // The cap bounds the copy made for strtod. The scan below admits only digits and one point, so
    // strtod never sees a sign, exponent, hex prefix or space: "12.5", "5." and ".5" pass, while
    // "1e3", "-2" and "." alone return none.
    if (text.empty() || text.size() > 32)
        return std::nullopt;
    bool digits = false, point = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (!digits)
        return std::nullopt;
    return std::strtod(std::string(text).c_str(), nullptr);
}

bool setFontFile(const std::string &value, Invocation &run, std::string &why)
{
    if (value.empty()) {
        why = "name a font file";
        return false;
    }
    run.options.fontFile = value;
    return true;
}

// A whole number from low to high; none otherwise.
std::optional<long> wholeNumberIn(std::string_view text, long low, long high)
{
    const std::optional<double> n = parseNumber(text);
    // A fraction is refused, not rounded: "3.5" gives none, while "3.0" gives 3. The bounds are
    // compared as doubles before the cast, so the cast only sees a value inside them.
    if (!n || *n != std::floor(*n) || *n < double(low) || *n > double(high))
        return std::nullopt;
    return static_cast<long>(*n);
}

// A colour option's value into where it goes.
bool setColour(const std::string &value, Colour &colour, std::string &why)
{
    const std::optional<Colour> parsed = parseColour(value);
    if (!parsed) {
        why = "not a colour (a name, #rrggbb, #rrggbbaa or transparent)";
        return false;
    }
    colour = *parsed;
    return true;
}

bool setForeground(const std::string &value, Invocation &run, std::string &why)
{
    return setColour(value, run.options.foreground, why);
}

bool setBackground(const std::string &value, Invocation &run, std::string &why)
{
    return setColour(value, run.options.background, why);
}

// One to four numbers of pixels, as CSS gives a margin: all sides; top and
// bottom, left and right; top, left and right, bottom; top, right, bottom,
// left.
bool setMargin(const std::string &value, Invocation &run, std::string &why)
{
    // why holds the range message from the start, so each early false return below already
    // explains itself; it is cleared once the value is taken.
    char range[96];
    std::snprintf(range, sizeof range, "the margin is one to four numbers of pixels from 0 to %g, in CSS order",
                  glyphpress::look::kMostMargin);
    why = range;
    std::vector<double> sides;
    std::size_t at = 0;
    // Spaces and commas both separate, and empty parts from repeated separators are skipped, so
    // "4,,8" and "4 8" both give two sides. A fifth number fails at once.
    while (at < value.size()) {
        const std::size_t end = value.find_first_of(" ,", at);
        const std::string_view part(value.data() + at, (end == std::string::npos ? value.size() : end) - at);
        at = end == std::string::npos ? value.size() : end + 1;
        if (part.empty())
            continue;
        const std::optional<double> px = parseNumber(part);
        if (!px || *px > glyphpress::look::kMostMargin || sides.size() == 4)
            return false;
        sides.push_back(*px);
    }
    Margins m;
    // The four values go into Margins in its declared member order. Two numbers "2 6" give {2, 6,
    // 2, 6}; three numbers "1 2 3" give {1, 2, 3, 2}, reusing the second for the last. No numbers
    // at all, from an empty value or separators only, reach the default and fail.
    switch (sides.size()) {
    case 1:
        m = {sides[0], sides[0], sides[0], sides[0]};
        break;
    case 2:
        m = {sides[0], sides[1], sides[0], sides[1]};
        break;
    case 3:
        m = {sides[0], sides[1], sides[2], sides[1]};
        break;
    case 4:
        m = {sides[0], sides[1], sides[2], sides[3]};
        break;
    default:
        return false;
    }
    run.options.margins = m;
    why.clear();
    return true;
}

// A size in points, more than 0 and at most the most.
bool setPoints(double size, const char *from, Invocation &run, std::string &why)
{
    // "0" parses as a number but is refused here, since the size must be more than 0. sizeFrom
    // records which option set the size, so a later pixels-per-em failure names that option.
    if (size <= 0 || size > glyphpress::look::kMostPoints) {
        char range[80];
        std::snprintf(range, sizeof range, "the size must be more than 0 and at most %g points",
                      glyphpress::look::kMostPoints);
        why = range;
        return false;
    }
    run.options.pointSize = size;
    run.sizeFrom = from;
    return true;
}

bool setSize(const std::string &value, Invocation &run, std::string &why)
{
    const std::optional<double> size = parseNumber(value);
    if (!size) {
        why = "the size is a number of points";
        return false;
    }
    return setPoints(*size, "--size", run, why);
}

// The family alone, as it is: no style words or size are read from it.
bool setFamily(const std::string &value, Invocation &run, std::string &why)
{
    // A value of spaces only is refused. Both family and fontDescription are overwritten, so
    // whichever of --family and --font comes later sets the description; weight and slant from an
    // earlier --font are left as they were.
    if (value.find_first_not_of(' ') == std::string::npos) {
        why = "name a family";
        return false;
    }
    run.options.family = value;
    run.options.fontDescription = value;
    return true;
}

// A face as Pango writes one: a family, then style words, then a size in
// points, each part optional ("DejaVu Sans Mono Bold 12", "Monospace 9",
// "Bold", "14").
bool setFont(const std::string &value, Invocation &run, std::string &why)
{
    struct Style {
        const char *word;
        int weight;  // fontconfig's, or -1
        int slant;   // fontconfig's, or -1
    };
    // A -1 leaves that field alone, so a weight word and a slant word can both apply, as in "Bold
    // Italic".
    static constexpr Style kStyles[] = {
        {"thin", 0, -1},        {"ultralight", 40, -1}, {"extralight", 40, -1}, {"light", 50, -1},
        {"book", 75, -1},       {"regular", 80, -1},    {"normal", 80, -1},     {"medium", 100, -1},
        {"semibold", 180, -1},  {"semi-bold", 180, -1}, {"demibold", 180, -1},  {"bold", 200, -1},
        {"extrabold", 205, -1}, {"ultrabold", 205, -1}, {"heavy", 210, -1},     {"black", 210, -1},
        {"roman", -1, 0},       {"italic", -1, 100},    {"oblique", -1, 110},
    };
    std::vector<std::string> words;
    // Splits on single spaces; a run of spaces leaves empty words, which are dropped.
    for (std::size_t at = 0; at < value.size();) {
        const std::size_t end = value.find(' ', at);
        const std::string word = value.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!word.empty())
            words.push_back(word);
        at = end == std::string::npos ? value.size() : end + 1;
    }
    RenderOptions &o = run.options;
    if (!words.empty()) {
        // Only the last word can be the size: "Monospace 9" takes 9 points. A family ending in a
        // number, such as "Code 128", has that number read as a size, which is what --family is
        // for. A number out of range fails the whole option.
        if (const std::optional<double> size = parseNumber(words.back())) {
            if (!setPoints(*size, "--font", run, why))
                return false;
            words.pop_back();
        }
    }
    // Style words are peeled from the end, matched without regard to case, until a word that is
    // not one. "Bold Sans" keeps "Bold" in the family because "Sans" stops the scan. With two
    // weights the leftmost wins: in "Light Bold" Bold is applied first, then Light overwrites it.
    while (!words.empty()) {
        std::string lower;
        for (const char c : words.back())
            lower += char(std::tolower(static_cast<unsigned char>(c)));
        const Style *style = nullptr;
        for (const Style &s : kStyles)
            if (lower == s.word)
                style = &s;
        if (!style)
            break;
        if (style->weight >= 0)
            o.weight = style->weight;
        if (style->slant >= 0)
            o.slant = style->slant;
        words.pop_back();
    }
    std::string family;
    // The family is rejoined with single spaces, so runs of spaces in the value do not survive
    // into it.
    for (const std::string &w : words)
        family += (family.empty() ? "" : " ") + w;
    // A list of families: the first one.
    if (const std::size_t comma = family.find(','); comma != std::string::npos)
        family.resize(comma);
    // Trailing spaces left by the comma cut go: "Sans , Serif" joins to "Sans , Serif", is cut to
    // "Sans " and ends as "Sans".
    while (!family.empty() && family.back() == ' ')
        family.pop_back();
    o.family = family;
    o.fontDescription = value;
    // The check comes after the fields are written, but a false return turns the whole invocation
    // Bad, so those writes are never used. A size alone, such as "14", passes and leaves the
    // family empty.
    if (value.find_first_not_of(' ') == std::string::npos) {
        why = "name a face: a family, a style, a size in points";
        return false;
    }
    return true;
}

// A whole-number option's value within its range into target; else why
// names what the value must be.
template <typename T>
bool setWhole(const std::string &value, const glyphpress::look::WholeOption &option, const char *what, T &target,
              std::string &why)
{
    // The range comes from the option's own WholeOption, and the cast to the target's type runs
    // only after the value has passed that check.
    const std::optional<long> n = wholeNumberIn(value, option.least, option.most);
    if (!n) {
        why = std::string(what) + " a whole number from " + std::to_string(option.least) + " to "
              + std::to_string(option.most);
        return false;
    }
    target = static_cast<T>(*n);
    return true;
}

bool setColumns(const std::string &value, Invocation &run, std::string &why)
{
    return setWhole(value, glyphpress::look::kColumns, "the columns are", run.options.columns, why);
}

bool setDpi(const std::string &value, Invocation &run, std::string &why)
{
    return setWhole(value, glyphpress::look::kDpi, "the resolution must be", run.options.dpi, why);
}

bool setWrap(const std::string &value, Invocation &run, std::string &why)
{
    if (value != "word" && value != "char") {
        why = "wrap at a word or a char";
        return false;
    }
    run.options.wrapWords = value == "word";
    return true;
}

bool setOutputDir(const std::string &value, Invocation &run, std::string &why)
{
    if (value.empty()) {
        why = "name a folder";
        return false;
    }
    run.outputDir = value;
    return true;
}

bool setBeside(const std::string &, Invocation &run, std::string &)
{
    run.beside = true;
    return true;
}

bool setFilesFrom(const std::string &value, Invocation &run, std::string &why)
{
    if (value.empty()) {
        why = "name a file, or - for standard input";
        return false;
    }
    run.filesFrom = value;
    return true;
}

bool setNull(const std::string &, Invocation &run, std::string &)
{
    run.nullSeparated = true;
    return true;
}

// The range starts at 1, so a set jobs is never zero; parseInvocation tests run.jobs as a truth
// value to tell whether --jobs was given.
bool setJobs(const std::string &value, Invocation &run, std::string &why)
{
    const std::optional<long> n = wholeNumberIn(value, 1, 256);
    if (!n) {
        why = "the jobs are a whole number from 1 to 256";
        return false;
    }
    run.jobs = static_cast<int>(*n);
    return true;
}

bool setGrey(const std::string &, Invocation &run, std::string &)
{
    run.options.grey = true;
    return true;
}

bool setServe(const std::string &, Invocation &run, std::string &)
{
    run.serve = true;
    return true;
}

bool setTabWidth(const std::string &value, Invocation &run, std::string &why)
{
    return setWhole(value, glyphpress::look::kTabWidth, "the tab width is", run.options.tabCells, why);
}

bool setLineNumbers(const std::string &, Invocation &run, std::string &)
{
    run.options.lineNumbers = true;
    return true;
}

bool setPageLines(const std::string &value, Invocation &run, std::string &why)
{
    return setWhole(value, glyphpress::look::kPageLines, "the lines of a page are", run.options.pageLines, why);
}

bool setPageHeight(const std::string &value, Invocation &run, std::string &why)
{
    return setWhole(value, glyphpress::look::kPageHeight, "the height of a page in pixels is", run.options.pageHeight,
                    why);
}

bool setProgress(const std::string &, Invocation &run, std::string &)
{
    run.progress = true;
    return true;
}

bool setText(const std::string &value, Invocation &run, std::string &)
{
    run.text = value;
    return true;
}

// The options: name, what its value is, its help, and what it sets.
struct Option {
    // The name without its leading "--"; findOption compares it exactly.
    const char *name;
    // A null value marks a flag: parseInvocation refuses "--flag=..." for it and passes the setter
    // an empty string.
    const char *value;
    const char *help;
    bool (*set)(const std::string &value, Invocation &run, std::string &why);
    // A whole-number option's range and standard, told after its help.
    const glyphpress::look::WholeOption *range = nullptr;
    // Any other option's range, told after its help the same way.
    std::string (*rangeText)() = nullptr;
};

std::string shortNumber(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string sizeRange()
{
    return " (more than 0 to " + shortNumber(glyphpress::look::kMostPoints) + "; "
           + shortNumber(glyphpress::look::kStandardPoints) + ")";
}

std::string marginRange()
{
    return " (each 0 to " + shortNumber(glyphpress::look::kMostMargin) + "; a sixth of an em left and right)";
}

// The order here is the order the help prints. Entries whose name comes from glyphpress::look
// share that name with the constants giving their ranges.
constexpr Option kOptions[] = {
    {"font", "DESC", "the face: family, style, size in points (\"DejaVu Sans Mono Bold 12\")", &setFont},
    {"font-file", "PATH", "a face file that is not installed (its size from --font or --size)", &setFontFile},
    {glyphpress::look::kFamilyName, "NAME", "the family alone, whatever its words (\"Code 128\")", &setFamily},
    {glyphpress::look::kSizeName, "PT", "the size in points", &setSize, nullptr, &sizeRange},
    {glyphpress::look::kDpi.name, "N", "resolution in dots per inch; the size in pixels follows", &setDpi,
     &glyphpress::look::kDpi},
    {"foreground", "COLOR", "colour of the text: a name, #rrggbb, #rrggbbaa (black)", &setForeground},
    {"background", "COLOR", "colour around it, or transparent (white)", &setBackground},
    {"margin", "CSS", "room around the text in pixels, one to four numbers in CSS order", &setMargin, nullptr,
     &marginRange},
    {glyphpress::look::kColumns.name, "N", "wrap lines longer than N cells (wide characters take two); none without it",
     &setColumns, &glyphpress::look::kColumns},
    {"wrap", "word|char", "where --columns breaks a line: after the last space that fits, or anywhere (word)",
     &setWrap},
    {"grey", nullptr, "an 8-bit greyscale PNG (with alpha over a transparent background); grey colours only", &setGrey},
    {glyphpress::look::kTabWidth.name, "N", "tab stops every N cells", &setTabWidth, &glyphpress::look::kTabWidth},
    {glyphpress::look::kLineNumbersName, nullptr, "each line's number in a gutter left of the text", &setLineNumbers},
    {glyphpress::look::kPageLines.name, "N",
     "pictures of at most N lines each (OUT-1.png, OUT-2.png...) when the text needs more", &setPageLines,
     &glyphpress::look::kPageLines},
    {glyphpress::look::kPageHeight.name, "PX",
     "pictures at most PX pixels tall (whole lines, at least one), named as pages", &setPageHeight,
     &glyphpress::look::kPageHeight},
    {"output-dir", "DIR", "many files: each FILE becomes DIR/name.png (name without its last extension)",
     &setOutputDir},
    {"beside", nullptr, "many files: each PNG beside its FILE", &setBeside},
    {"files-from", "LIST", "many files: the names from LIST, one per line (- for standard input)", &setFilesFrom},
    {"null", nullptr, "the names of --files-from end with NUL, not a line break", &setNull},
    {"jobs", "N", "many files: N conversions at once (one per processor)", &setJobs},
    {"progress", nullptr, "many files: a count, rate and time left on standard error", &setProgress},
    {"text", "STRING", "draw STRING instead of a file; then the output file is the only file", &setText},
    {"serve", nullptr, "convert file after file as standard input asks (for programs; see rasterline(1))", &setServe},
};

// A linear search for an exact match: a prefix such as "--fo" is unknown, not taken for --font.
const Option *findOption(std::string_view name)
{
    for (const Option &o : kOptions)
        if (name == o.name)
            return &o;
    return nullptr;
}

// Starts from a fresh Invocation, so nothing set by the options read before the error is carried
// into the Bad result.
Invocation bad(std::string error)
{
    Invocation run;
    run.kind = Invocation::Kind::Bad;
    run.error = std::move(error);
    return run;
}

}  // namespace

// Names and hex digits are matched after lowering the text, so "Red" and "#FF8800" are accepted.
std::optional<Colour> parseColour(const std::string &text)
{
    struct Named {
        const char *name;
        Colour colour;
    };
    static constexpr Named kNames[] = {
        {"black", {0, 0, 0, 255}},       {"white", {255, 255, 255, 255}},  {"red", {255, 0, 0, 255}},
        {"lime", {0, 255, 0, 255}},      {"green", {0, 128, 0, 255}},      {"blue", {0, 0, 255, 255}},
        {"yellow", {255, 255, 0, 255}},  {"cyan", {0, 255, 255, 255}},     {"aqua", {0, 255, 255, 255}},
        {"magenta", {255, 0, 255, 255}}, {"fuchsia", {255, 0, 255, 255}},  {"gray", {128, 128, 128, 255}},
        {"grey", {128, 128, 128, 255}},  {"silver", {192, 192, 192, 255}}, {"maroon", {128, 0, 0, 255}},
        {"olive", {128, 128, 0, 255}},   {"navy", {0, 0, 128, 255}},       {"purple", {128, 0, 128, 255}},
        {"teal", {0, 128, 128, 255}},    {"orange", {255, 165, 0, 255}},   {"transparent", {0, 0, 0, 0}},
    };
    std::string lower;
    for (const char c : text)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    for (const Named &n : kNames)
        if (lower == n.name)
            return n.colour;
    // The length is checked before the first character is looked at; only "#" plus six or eight
    // characters goes on.
    if ((lower.size() != 7 && lower.size() != 9) || lower[0] != '#')
        return std::nullopt;
    // Alpha starts at 255, so a six-digit colour is opaque; only the eight-digit form overwrites
    // it.
    std::uint8_t bytes[4] = {0, 0, 0, 255};
    // i steps 1, 3, 5 and, for eight digits, 7, so i / 2 fills bytes 0 to 3 in order: "#ff000080"
    // gives {255, 0, 0, 128}. Any character that is not a hex digit gives none.
    for (std::size_t i = 1; i < lower.size(); i += 2) {
        unsigned v = 0;
        for (const char c : {lower[i], lower[i + 1]}) {
            if (c >= '0' && c <= '9')
                v = v * 16 + unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                v = v * 16 + unsigned(c - 'a' + 10);
            else
                return std::nullopt;
        }
        bytes[i / 2] = static_cast<std::uint8_t>(v);
    }
    return Colour{bytes[0], bytes[1], bytes[2], bytes[3]};
}

std::string optionsHelp()
{
    std::string text;
    for (const Option &o : kOptions) {
        std::string left = std::string("  --") + o.name + (o.value ? std::string("=") + o.value : std::string());
        // The left column is padded to at least 24 characters and always gets two spaces more than
        // its text. "  --jobs=N" (10 characters) becomes 24; a 23-character entry becomes 25, so
        // help text never touches it.
        left.resize(std::max<std::size_t>(left.size() + 2, 24), ' ');
        std::string range;
        if (o.range) {
            range = " (" + std::to_string(o.range->least) + " to " + std::to_string(o.range->most);
            // A standard of 0 prints no standard: least 1, most 10 and standard 4 give " (1 to 10;
            // 4)", while standard 0 gives " (1 to 10)".
            range += o.range->standard ? "; " + std::to_string(o.range->standard) + ")" : ")";
        } else if (o.rangeText) {
            range = o.rangeText();
        }
        text += left + o.help + range + "\n";
    }
    return text;
}

Invocation parseInvocation(const std::vector<std::string> &arguments)
{
    Invocation run;
    // Only a lone --help or --version is taken here; mixed with other arguments they are met again
    // in the loop below.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "--version")) {
        run.kind = arguments[0] == "--help" ? Invocation::Kind::Help : Invocation::Kind::Version;
        return run;
    }
    // The program's own call: nothing in it is an option.
    if (arguments.empty() || arguments[0].rfind("--", 0) != 0) {
        if (arguments.size() < 2)
            return run;  // the usage
        run.kind = Invocation::Kind::Convert;
        run.input = arguments[0];
        run.output = arguments[1];
        return run;
    }
    std::vector<std::string> files;
    bool options = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &a = arguments[i];
        // Only a leading "--" marks an option, so "-" and "-x" are files. After a bare "--" every
        // argument is a file, even one starting with "--".
        if (!options || a.rfind("--", 0) != 0) {
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            options = false;
            continue;
        }
        if (a == "--help" || a == "--version") {
            run.kind = a == "--help" ? Invocation::Kind::Help : Invocation::Kind::Version;
            return run;
        }
        const std::size_t equals = a.find('=');
        // The name is the text between "--" and the first "=", or the whole rest when there is no
        // "=".
        const std::string name = a.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const Option *option = findOption(name);
        if (!option)
            return bad("unknown option " + a);
        std::string value;
        // With no "=", the next argument is the value even when it starts with "--": "--size
        // --dpi" hands "--dpi" to the size parser, which refuses it. "--margin=" passes an empty
        // value to the setter.
        if (!option->value) {
            if (equals != std::string::npos)
                return bad("--" + name + " takes no value: " + a);
        } else if (equals != std::string::npos) {
            value = a.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            return bad("--" + name + " needs a value (" + option->value + ")");
        }
        std::string why;
        // A repeated option just runs its setter again, so the later value wins.
        if (!option->set(value, run, why))
            return bad("--" + name + "=" + value + ": " + why);
    }
    // The size and the resolution together give the pixels each glyph
    // costs: bounded before anything is drawn.
    if (const double ppem = run.options.ppem(); ppem < RenderOptions::kMinPpem || ppem > RenderOptions::kMaxPpem) {
        char sizes[160];
        std::snprintf(sizes, sizeof sizes, "%g points at %g dpi is %g pixels: from %g to %g may be drawn",
                      run.options.pointSize, run.options.dpi, ppem, RenderOptions::kMinPpem, RenderOptions::kMaxPpem);
        return bad(run.sizeFrom + " and --dpi: " + sizes);
    }
    if (run.options.grey) {
        // A fully transparent colour counts as grey whatever its red, green and blue are.
        auto isGrey = [](const Colour &c) { return c.a == 0 || (c.r == c.g && c.g == c.b); };
        if (!isGrey(run.options.foreground) || !isGrey(run.options.background))
            return bad("--grey: the text and background colours must be grey (equal red, green and blue)");
    }
    if (run.serve) {
        // --serve takes files on standard input, so any file argument or many-files option is
        // refused with it; jobs counts as given when non-zero.
        if (run.text || !run.outputDir.empty() || run.beside || !run.filesFrom.empty() || run.jobs || run.nullSeparated
            || run.progress || !files.empty())
            return bad("--serve takes its files on standard input: no files, --text or many-files options");
        run.kind = Invocation::Kind::Serve;
        return run;
    }
    if (!run.outputDir.empty() || run.beside || !run.filesFrom.empty()) {
        if (run.text)
            return bad("--text draws one picture: it takes no --output-dir, --beside or --files-from");
        // Both sides are equal when both --output-dir and --beside are given, or when neither is
        // and only --files-from brought us here; either way exactly one must be named.
        if (run.outputDir.empty() == !run.beside)
            return bad("name where the PNGs go: --output-dir=DIR or --beside, one of them");
        if (files.empty() && run.filesFrom.empty())
            return bad("name the text files, or --files-from=LIST");
        run.kind = Invocation::Kind::Many;
        // files may be empty here when --files-from names the list; those names are not read
        // during parsing.
        run.files = std::move(files);
        return run;
    }
    // These flags only mean something with many files, so without them they are errors rather than
    // ignored.
    if (run.jobs || run.nullSeparated || run.progress)
        return bad("--jobs, --null and --progress go with --output-dir, --beside or --files-from");
    // With --text the single file is the output, and input is left unset; without it the first
    // file is read and the last is written.
    const std::size_t wanted = run.text ? 1 : 2;
    if (files.size() != wanted)
        return bad(run.text ? "with --text, name exactly one file: the output file"
                            : "name exactly two files after the options: the text file and the output file");
    run.kind = Invocation::Kind::Convert;
    if (!run.text)
        run.input = files[0];
    run.output = files.back();
    return run;
}

}  // namespace rasterline
