#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rasterline {

// What fontconfig resolved as the primary face, remembered between runs so a
// conversion need not load fontconfig's configuration (most of the fixed
// cost of one small file). An entry holds the face, the environment it was
// resolved in, and the state (existence, modification and change times,
// size, inode) of everything the resolution depended on: the configuration
// files and folders, the font folders, the font caches and the face file.
// It is used only while all of that is unchanged. A cache that cannot be
// read or written changes nothing but the speed.
struct CachedFace {
    std::string file;
    int index = 0;
};

class FaceCache {
public:
    // The cache file: $XDG_CACHE_HOME/glyphpress/rasterline-face (an
    // absolute XDG_CACHE_HOME only), else ~/.cache/glyphpress/...; empty
    // when there is no home to keep it in.
    static std::string defaultPath();

    explicit FaceCache(std::string path) : m_path(std::move(path)) {}

    // The remembered face, when the entry is whole and nothing it depends
    // on has changed since.
    std::optional<CachedFace> load() const;
    // Remembers a face and what it depends on; written under a temporary
    // name and renamed into place, so concurrent runs never see half an
    // entry. False when it could not be written.
    bool store(const CachedFace &face, const std::vector<std::string> &dependencies) const;

    // The environment variables that steer fontconfig's choice, as one line.
    static std::string environmentKey();
    // The recorded state of one path ("-" when it does not exist).
    static std::string pathState(const std::string &path);

private:
    std::string m_path;
};

} // namespace rasterline
