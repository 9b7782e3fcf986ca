// Shared set-up of the Pallomet unit tests: a fresh stand-in and a test JNI environment.
#pragma once

#include <gtest/gtest.h>
#include <pallomet_Pallomet.h>
#include <standin_control.h>

#include <string>

#include "bridge_test.h"
#include "heap_accounting.h"

class PallometTest : public BridgeTest {
 public:
  // Opens a printer of the stand-in through the library, as a Java caller would.
  jint open(const char* name) { return Java_pallomet_Pallomet_openPrinter(env(), nullptr, jni.string(name)); }
};
