/*
 * Writes a kalvrex.cfg into a fake home directory, runs LoadSettings and compares the global
 * Settings with what the text should give. The cases cover defaults, the treatment of case, blanks
 * and directory ends, and a key found inside another word. Settings and HomeDir are globals, so
 * SetUp sets the home directory before each load.
 */
#include "driver/load_settings.h"

#include <gtest/gtest.h>

#include "run/settings.h"
#include "support/fake_host.h"
#include "text/cp866.h"

namespace kalvrex {
namespace {

using fakes::FakeHost;

class LoadSettingsTest : public ::testing::Test {
 protected:
  void Load(const std::string& cfg) {
    host.files.AddFile("/home/kalvrex.cfg", cfg);
    LoadSettings();
  }
  void SetUp() override {
    host.files.AddDir("/home");
    host.files.ChangeDir("/home");
    // MainBox and AUUEPath default to this value, closing slash included.
    HomeDir = "/home/";
  }
  FakeHost host;
};

TEST_F(LoadSettingsTest, AnEmptyConfigurationGivesTheDefaults) {
  Load("; nothing set\r\n");
  EXPECT_EQ(Settings.Counter.str(), "Yes");  // not "YES": the counter stays off
  EXPECT_FALSE(IsYes(Settings.Counter));
  EXPECT_EQ(Settings.DelHdr.str(), "YES");
  EXPECT_EQ(Settings.FilBBS.str(), "YES");
  EXPECT_EQ(Settings.OverwriteDIZ.str(), "NO");
  EXPECT_EQ(Settings.ARCnoARC.str(), "YES");
  EXPECT_EQ(Settings.MainBox.str(), "/home/");
  EXPECT_EQ(Settings.HDRinARC.str(), "YES");
  EXPECT_EQ(Settings.From.str(), "Пришло из эхи:"_cp);
  EXPECT_EQ(Settings.WriteFr.str(), "YES");
  EXPECT_EQ(Settings.UseAUUEcfg.str(), "YES");
  EXPECT_EQ(Settings.AUUEPath.str(), "/home/");
}

TEST_F(LoadSettingsTest, ValuesAreTrimmedUpperCasedAndDirectoriesEnded) {
  // MainBox lacks its closing backslash and gains one; AUUEPath has one and must not get a second.
  Load(
      "Counter yes\r\n"
      "DelHdr YES \r\n"
      "OverwriteDIZ   yes\r\n"
      "MainBox C:\\IN\r\n"
      "AUUEPath d:\\fido\\\r\n"
      "From  Received from echo\r\n");
  EXPECT_TRUE(IsYes(Settings.Counter));
  EXPECT_EQ(Settings.DelHdr.str(), "YES ");  // a trailing blank stays: not "YES"
  EXPECT_FALSE(IsYes(Settings.DelHdr));
  EXPECT_TRUE(IsYes(Settings.OverwriteDIZ));
  EXPECT_EQ(Settings.MainBox.str(), "C:\\IN\\");
  EXPECT_EQ(Settings.AUUEPath.str(), "D:\\FIDO\\");
  EXPECT_EQ(Settings.From.str(), "  RECEIVED FROM ECHO");  // stored as read, blanks and all
}

TEST_F(LoadSettingsTest, AKeyInsideAnotherLineIsTakenFromThere) {
  // Every line that holds the key carries it, wherever it stands.
  Load("MyCounter no\r\nCounter YES\r\n");
  // "MyCounter no" contains "Counter" and comes first; the exact key on the later line does not
  // replace its value.
  EXPECT_EQ(Settings.Counter.str(), "NO");
}

}  // namespace
}  // namespace kalvrex
