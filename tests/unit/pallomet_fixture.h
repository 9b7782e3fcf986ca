// Shared set-up of the Pallomet unit tests: a fresh stand-in and a test JNI environment.
#pragma once

#include <gtest/gtest.h>
#include <pallomet_Pallomet.h>
#include <standin_control.h>

#include <string>

#include "heap_accounting.h"
#include "test_jni_env.h"

class PallometTest : public ::testing::Test {
 public:
  void SetUp() override { standin_reset(); }
  void TearDown() override {
    EXPECT_EQ(jni.charsHeld(), 0) << "characters of a Java string were not given back";
    EXPECT_EQ(jni.mismatchedReleases, 0);
  }

  JNIEnv* env() { return jni.env(); }
  static std::string text(jstring s) { return testsupport::TestJniEnv::text(s); }

  // Opens a printer of the stand-in through the library, as a Java caller would.
  jint open(const char* name) { return Java_pallomet_Pallomet_openPrinter(env(), nullptr, jni.string(name)); }

  static uint64_t lastArgument(const char* function, int index) {
    uint64_t arguments[8] = {};
    standin_last_arguments(function, arguments);
    return arguments[index];
  }

  testsupport::TestJniEnv jni;
};
