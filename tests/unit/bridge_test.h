// The base of the unit tests: a fresh stand-in for every test and a test JNI
// environment that must end with every string's characters given back.
#pragma once

#include <gtest/gtest.h>
#include <standin_control.h>

#include <cctype>
#include <string>

#include "test_jni_env.h"

class BridgeTest : public ::testing::Test {
 public:
  void SetUp() override { standin_reset(); }
  void TearDown() override {
    EXPECT_EQ(jni.charsHeld(), 0) << "characters of a Java string were not given back";
    EXPECT_EQ(jni.mismatchedReleases, 0);
  }

  JNIEnv* env() { return jni.env(); }
  static std::string text(jstring s) { return testsupport::TestJniEnv::text(s); }

  // An argument of the platform function's last call, as the stand-in received it.
  static uint64_t lastArgument(const char* function, int index) {
    uint64_t arguments[8] = {};
    standin_last_arguments(function, arguments);
    return arguments[index];
  }

  testsupport::TestJniEnv jni;
};

// A case's description as a test name: GoogleTest allows letters, digits and underscores only.
inline std::string testName(std::string description) {
  for (char& c : description) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return description;
}
