#pragma once
#include <filesystem>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Handle.hpp"

namespace ll {

class Object;
class Runtime;

// A level file read and checked, before anything is built.
struct LevelData {
    std::string file;  // as named in messages
    std::string name;
    int reward = 0;
    float timeLimit = 0.0f;
    std::string objective;
    glm::vec3 startPosition{0.0f};
    float startHeading = 0.0f;
    glm::vec3 spawnPosition{0.0f, 1.0f, 0.0f};
    float spawnHeading = 0.0f;
    float fallHeight = -30.0f;
    float ceiling = 1e9f;   // the top of the level with room to fly over it
    nlohmann::json pieces;  // checked by read()
    // Medal times in seconds (0 when the file has none) and the track checksum they were
    // driven on; trackChecksum is that of the file as read.
    float authorTime = 0, goldTime = 0, silverTime = 0, bronzeTime = 0;
    std::string medalTrack;
    std::string trackChecksum;
};

// Level files (content/levels, see its README) into level templates.
class LevelLoader {
  public:
    // Limits of a level file (the README lists them with the range of every number).
    static constexpr size_t kMaxFileBytes = 1024 * 1024;
    static constexpr size_t kMaxPieces = 2000;
    static constexpr int kMaxMirrorGrid = 32;     // columns and rows of one mirror
    static constexpr int kMaxMirrorPanes = 4096;  // pieces of all mirrors of a level

    // Reads and checks a file. On failure `error` names the file and the piece.
    static bool read(const std::filesystem::path& path, const std::string& shownName, LevelData& out,
                     std::string& error);
    static bool parse(const std::string& text, const std::string& shownName, LevelData& out,
                      std::string& error);
    // FNV-1a of the file's text without its "medals" line: any change to the track changes it.
    static std::string trackChecksumOf(const std::string& text);
    // Builds a level template (kept out of the world) from checked data.
    static Object* build(Runtime& rt, const LevelData& data, std::string& error);

    // One ladder of a scene: "ladder" (up to 20 files), "megaramp" (up to 10), or the free track.
    struct Ladder {
        std::vector<Handle<Object>> templates;  // empty handle for a file that did not load
        std::vector<int> rewards;               // 0 for a file that did not load
        std::vector<LevelData> data;
        std::vector<bool> readable;  // read and checked, so its template can be built
    };
    // Files NN.json from 01 up, stopping at the first that does not exist. Errors are logged.
    // Without `buildAll` every file is read (the rewards) but no template is built: a scene plays
    // one level, and buildLevel() builds it when it is needed.
    static Ladder loadLadder(Runtime& rt, const std::string& folder, int maxLevels, bool buildAll = true);
    // The template of level `index` (from 0) of a ladder, built now if it is not yet; null when
    // there is no such level or it does not build (its reward is then 0, and it is not tried again).
    static Object* buildLevel(Runtime& rt, Ladder& ladder, int index);
    static Ladder loadFree(Runtime& rt);
    // The level a ladder scene will build, counted from 1, with the fallback to level 1 of
    // LevelsHandlerScript for a stored number outside the ladder.
    static int chosenLevel(Runtime& rt, int levelCount);
};

}  // namespace ll
