#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace rasterline {

// What fontconfig resolved as the primary face, remembered between runs so a
// conversion need not load fontconfig's configuration (most of the fixed
// cost of one small file), with the fallback faces found for the characters
// the primary face lacks. An entry holds the faces, the environment they were
// resolved in, and the state (existence, modification and change times,
// size, inode) of everything the resolution depended on: the configuration
// files and folders, the font folders, the font caches and the face file.
// It is used only while all of that is unchanged. A cache that cannot be
// read or written changes nothing but the speed.
struct CachedFace {
    std::string file;
    int index = 0;
};

// One cache entry: the primary face, the fallback face fontconfig chose for
// each character met so far (none: no face has it), and the recorded state
// of everything the choices depended on.
struct CacheEntry {
    CachedFace primary;
    std::unordered_map<char32_t, std::optional<CachedFace>> fallbacks;
    std::vector<std::string> dependencyLines;
    // The working folder the choice was made in, when the configuration
    // takes a font folder from it; empty when the choice holds in any.
    std::string workingFolder;
};

class FaceCache {
public:
    // The cache file: $XDG_CACHE_HOME/glyphpress/rasterline-face (an
    // absolute XDG_CACHE_HOME only), else ~/.cache/glyphpress/...; empty
    // when there is no home to keep it in.
    static std::string defaultPath();

    // variant: what else the face was resolved for (the size and resolution
    // when they are not the defaults); part of the key, so an entry serves
    // only runs that would resolve the same face.
    explicit FaceCache(std::string path, std::string variant = std::string())
        : m_path(std::move(path)), m_variant(std::move(variant))
    {
    }

    // The remembered entry, when it is whole and nothing it depends on has
    // changed since.
    std::optional<CacheEntry> load() const;
    // Remembers an entry; written under a temporary name and renamed into
    // place, so concurrent runs never see half an entry. False when it could
    // not be written.
    bool store(const CacheEntry &entry) const;
    // Makes the folders the cache file goes in. Done before an entry's
    // dependencies are recorded: making them changes the cache home, which
    // holds fontconfig's own cache folder and so is one of them, and an entry
    // recorded before that change would never serve the next run.
    bool makeFolder() const;
    // The dependency lines of an entry: the state of each path now.
    static std::vector<std::string> dependencyLines(const std::vector<std::string> &paths);

    // At most this many fallback choices are kept.
    static constexpr std::size_t kMaxFallbacks = 1 << 16;

    // The environment variables that steer fontconfig's choice, as one line.
    static std::string environmentKey();
    // The key of this cache: the environment, and the variant.
    std::string key() const { return environmentKey() + m_variant; }
    // The recorded state of one path ("-" when it does not exist).
    static std::string pathState(const std::string &path);

private:
    std::string m_path;
    std::string m_variant;
};

}  // namespace rasterline
