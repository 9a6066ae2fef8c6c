// libFuzzer target: the command line. The input, split at NUL bytes, is
// the argument vector; whatever it holds, the parser ends with a call that
// is refused with a reason, or with values inside their documented ranges.
// Each argument is also read as a colour, which must read back the same.
#include "renderer/cli/Options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace rasterline;
    std::vector<std::string> arguments;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            arguments.push_back(current);
            current.clear();
        } else {
            current += char(data[i]);
        }
    }
    arguments.push_back(current);

    const Invocation run = parseInvocation(arguments);
    if (run.kind == Invocation::Kind::Bad)
        require(!run.error.empty());
    if (run.kind == Invocation::Kind::Convert || run.kind == Invocation::Kind::Many) {
        const RenderOptions &o = run.options;
        require(o.dpi >= 1 && o.dpi <= 2400 && o.pointSize > 0 && o.pointSize <= 1000);
        require(o.ppem() >= RenderOptions::kMinPpem && o.ppem() <= RenderOptions::kMaxPpem);
        if (o.margins)
            for (const double side : {o.margins->top, o.margins->right, o.margins->bottom, o.margins->left})
                require(std::isfinite(side) && side >= 0 && side <= 10000);
        require(o.columns <= 1000000);
        if (o.grey) {
            for (const Colour &c : {o.foreground, o.background})
                require(c.a == 0 || (c.r == c.g && c.g == c.b));
        }
        if (run.kind == Invocation::Kind::Many)
            require(run.outputDir.empty() == run.beside && !run.text);  // exactly one destination
    }

    for (const std::string &argument : arguments) {
        if (const std::optional<Colour> c = parseColour(argument)) {
            char hex[10];
            std::snprintf(hex, sizeof hex, "#%02x%02x%02x%02x", c->r, c->g, c->b, c->a);
            const std::optional<Colour> again = parseColour(hex);
            require(again && again->r == c->r && again->g == c->g && again->b == c->b && again->a == c->a);
        }
    }
    return 0;
}
