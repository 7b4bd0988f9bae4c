/*
 * Tests the key-value store behind device preferences, on real files in a folder of its own for
 * each test. Most tests save with one store and read back with a new one, so that values have to
 * come from disk. The rest damage the folder by hand and check that a crash, a failed write or a
 * broken file does not lose more than it must.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/headless/headless.h"
#include "engine/preferences_store.h"
#include "engine_fixture.h"

namespace zx::test {
namespace {
namespace fs = std::filesystem;

class PrefsTest : public ::testing::Test {
 protected:
  PrefsTest() {
    // The process id and test name keep test processes running side by side out of each other's
    // files.
    dir = fs::temp_directory_path() /
          ("zx-prefs-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~PrefsTest() override { fs::remove_all(dir); }
  fs::path file() const { return dir / "prefs.json"; }
  void write(const fs::path& p, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // store opens the file.
    std::ofstream(p, std::ios::binary) << text;
  }
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir;
};

TEST_F(PrefsTest, KindsAreSeparatePerKey) {
  PreferencesStore p("");
  p.setInt("coins", 5);
  EXPECT_EQ(p.getInt("coins"), 5);
  EXPECT_EQ(p.getString("coins", "none"), "none");
  p.setString("coins", "many");
  // A key holds one value: the string replaced the number. Reading it as the wrong kind gives the
  // caller's default, here -1, while hasKey still says yes.
  EXPECT_EQ(p.getInt("coins", -1), -1);
  EXPECT_TRUE(p.hasKey("coins"));
  p.deleteKey("coins");
  EXPECT_FALSE(p.hasKey("coins"));
  p.setInt("a", 1);
  p.setString("b", "x");
  p.deleteAll();
  EXPECT_FALSE(p.hasKey("a") || p.hasKey("b"));
}

TEST_F(PrefsTest, SurvivesARestartOfTheStore) {
  {
    PreferencesStore p(dir.string());
    p.setInt("coins", 250);
    p.setString("name", "Zoë \"the\" player");
    p.setInt("min", -2147483647 - 1);
    p.save();
  }
  PreferencesStore again(dir.string());
  EXPECT_EQ(again.getInt("coins"), 250);
  EXPECT_EQ(again.getString("name"), "Zoë \"the\" player");
  EXPECT_EQ(again.getInt("min"), -2147483647 - 1);
}

TEST_F(PrefsTest, DeviceSavesOnShutdown) {
  {
    headless::Runtime rt;
    // There is no call to save here; shutting the runtime down writes the file.
    rt.add(config("p", 1, dir.string())).prefs().setInt("level", 3);
  }
  EXPECT_EQ(PreferencesStore(dir.string()).getInt("level"), 3);
}

// A crash after the temp file was written but before the rename: the old content stays.
TEST_F(PrefsTest, StaleTempFileFromACrashIsIgnored) {
  {
    PreferencesStore p(dir.string());
    p.setInt("coins", 1);
    p.save();
  }
  write(dir / "prefs.json.tmp", R"({"version":1,"values":{"coins":999)");  // half written
  PreferencesStore p(dir.string());
  EXPECT_EQ(p.getInt("coins"), 1);
  p.setInt("coins", 2);
  // The leftover temp file does not block saving. It is written over and then renamed into place,
  // so none remains.
  p.save();
  EXPECT_EQ(PreferencesStore(dir.string()).getInt("coins"), 2);
  EXPECT_FALSE(fs::exists(dir / "prefs.json.tmp"));
}

TEST_F(PrefsTest, FailedSaveKeepsThePreviousFile) {
  PreferencesStore p(dir.string());
  p.setInt("coins", 1);
  p.save();
  const std::string before = read(file());
  // A folder with the temp file's name makes opening that file fail.
  fs::create_directory(dir / "prefs.json.tmp");  // the temp file cannot be written
  p.setInt("coins", 2);
  p.save();
  // A failed save does not throw; this flag is how a caller learns of it.
  EXPECT_FALSE(p.lastSaveOk());
  EXPECT_EQ(read(file()), before);
  EXPECT_EQ(PreferencesStore(dir.string()).getInt("coins"), 1);
}

TEST_F(PrefsTest, CorruptFileIsMovedAsideAndStoreStartsEmpty) {
  // Broken in three ways: text that does not parse, a top level that is not an object, and values
  // that are not an object. Each is moved to the next number, so earlier copies are kept.
  for (const char* junk : {"{not json", "[1,2,3]", "{\"values\": 7}"}) {
    write(file(), junk);
    PreferencesStore p(dir.string());
    EXPECT_FALSE(p.hasKey("coins")) << junk;
    EXPECT_FALSE(fs::exists(file())) << junk;
  }
  EXPECT_EQ(read(dir / "prefs.json.corrupt-1"), "{not json");
  EXPECT_EQ(read(dir / "prefs.json.corrupt-3"), "{\"values\": 7}");
}

TEST_F(PrefsTest, UnknownValueKindsAreDroppedOthersKept) {
  // c is a fraction, d is above the int limit of 2147483647 and e is an array. Each is dropped
  // alone, without treating the file as corrupt.
  write(file(), R"({"version":1,"values":{"a":5,"b":"x","c":1.5,"d":99999999999,"e":[1]}})");
  PreferencesStore p(dir.string());
  EXPECT_EQ(p.getInt("a"), 5);
  EXPECT_EQ(p.getString("b"), "x");
  EXPECT_FALSE(p.hasKey("c") || p.hasKey("d") || p.hasKey("e"));
}

}  // namespace
}  // namespace zx::test
