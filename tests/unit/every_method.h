// One caller of both bridges with a printer, jobs and a window of its own in
// the stand-in, and a round that calls all thirteen methods against them and
// checks every answer. Several callers may run at once, each on its own thread
// with its own test JNI environment.
#pragma once

#include <korrin_Korrin.h>
#include <pallomet_Pallomet.h>
#include <standin_control.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "test_jni_env.h"

namespace testsupport {

class Caller {
 public:
  static constexpr jint kWmUser = 0x0400;

  // Sets up the caller's own printer, jobs and window; the default printer
  // (one for everybody) is set by whoever starts the callers.
  Caller(int index, std::string defaultPrinter)
      : index_(index),
        defaultPrinter_(std::move(defaultPrinter)),
        printer_("Printer " + std::to_string(index)),
        document_("document " + std::to_string(index) + ".pdf"),
        windowClass_("CallerWindow" + std::to_string(index)),
        title_("Caller " + std::to_string(index) + " main view"),
        printerStatus_(0x00000400u | static_cast<uint32_t>(index) << 16) {
    standin_add_printer(printer_.c_str(), printerStatus_);
    named_ = standin_add_job(printer_.c_str(), document_.c_str(), 0x00000008u);
    unnamed_ = standin_add_job(printer_.c_str(), nullptr, 0);
    window_ = standin_add_window(windowClass_.c_str(), title_.c_str());
    standin_set_window_answer(window_, &answer, nullptr);
    renew();
  }

  // A fresh JNI environment: the test one keeps every string it makes, so a long run renews it.
  void renew() {
    jni_ = std::make_unique<TestJniEnv>();
    printerName_ = jni_->string(printer_);
    nowhere_ = jni_->string("Nowhere " + std::to_string(index_));
    windowClassName_ = jni_->string(windowClass_);
  }

  // Calls every method once or more and checks each answer; returns how many calls it made.
  // The first wrong answer is kept in mismatch().
  int round(int k) {
    JNIEnv* env = jni_->env();
    int calls = 0;
    auto call = [&calls](auto result) {
      ++calls;
      return result;
    };

    expect(text(call(Java_pallomet_Pallomet_getDefaultPrinter(env, nullptr))) == defaultPrinter_,
           "getDefaultPrinter");
    const jint printer = call(Java_pallomet_Pallomet_openPrinter(env, nullptr, printerName_));
    expect(printer != 0, "openPrinter");
    expect(static_cast<uint32_t>(call(Java_pallomet_Pallomet_getPrinterStatus(env, nullptr, printer))) ==
               printerStatus_,
           "getPrinterStatus");
    expect(call(Java_pallomet_Pallomet_getNumJobs(env, nullptr, printer)) == 2, "getNumJobs");
    const jint position = k % 3;  // 2 is past the end
    const uint32_t atPosition = position == 0 ? named_ : position == 1 ? unnamed_ : 0;
    expect(static_cast<uint32_t>(call(Java_pallomet_Pallomet_getJobID(env, nullptr, printer, position))) ==
               atPosition,
           "getJobID");
    expect(text(call(Java_pallomet_Pallomet_getJobName(env, nullptr, printer, job(named_)))) == document_,
           "getJobName");
    expect(call(Java_pallomet_Pallomet_getJobName(env, nullptr, printer, job(unnamed_))) == nullptr,
           "getJobName of a job without a document");
    expect(call(Java_pallomet_Pallomet_setJob(env, nullptr, printer, job(named_), 1)) == JNI_TRUE, "setJob pause");
    expect(call(Java_pallomet_Pallomet_getJobStatus(env, nullptr, printer, job(named_))) == 0x00000009,
           "getJobStatus of a paused job");
    expect(call(Java_pallomet_Pallomet_setJob(env, nullptr, printer, job(named_), 2)) == JNI_TRUE, "setJob resume");
    expect(call(Java_pallomet_Pallomet_getJobStatus(env, nullptr, printer, job(named_))) == 0x00000008,
           "getJobStatus");

    // A job that comes and goes, so that the queue itself changes under the other callers.
    const uint32_t passing = standin_add_job(printer_.c_str(), "passing", 0);
    expect(call(Java_pallomet_Pallomet_getNumJobs(env, nullptr, printer)) == 3, "getNumJobs with a passing job");
    expect(call(Java_pallomet_Pallomet_setJob(env, nullptr, printer, job(passing), 3)) == JNI_TRUE, "setJob cancel");
    expect(call(Java_pallomet_Pallomet_getJobStatus(env, nullptr, printer, job(passing))) == 0,
           "getJobStatus of a cancelled job");

    expect(call(Java_pallomet_Pallomet_closePrinter(env, nullptr, printer)) == JNI_TRUE, "closePrinter");
    expect(call(Java_pallomet_Pallomet_closePrinter(env, nullptr, printer)) == JNI_FALSE,
           "closePrinter of a spent handle");
    expect(call(Java_pallomet_Pallomet_openPrinter(env, nullptr, nowhere_)) == 0, "openPrinter of no printer");

    const jint window = call(Java_korrin_Korrin_findWindow(env, nullptr, windowClassName_));
    expect(static_cast<uint32_t>(window) == window_, "findWindow");
    expect(text(call(Java_korrin_Korrin_getWindowText(env, nullptr, window))) == title_, "getWindowText");
    const jint wParam = index_;
    const jint lParam = -k;
    expect(call(Java_korrin_Korrin_sendMessage(env, nullptr, window, kWmUser, wParam, lParam)) ==
               expectedAnswer(window_, static_cast<uint32_t>(kWmUser), static_cast<uint32_t>(wParam), lParam),
           "sendMessage");
    expect(call(Java_korrin_Korrin_postMessage(env, nullptr, window, kWmUser, wParam, lParam)) == JNI_TRUE,
           "postMessage");

    expect(jni_->charsHeld() == 0 && jni_->mismatchedReleases == 0, "characters of a Java string given back");
    return calls;
  }

  const std::string& mismatch() const { return mismatch_; }
  uint32_t window() const { return window_; }

  // What the caller's window answers: mixes every value it is given, so that
  // an answer meant for another window or message does not pass.
  static int32_t expectedAnswer(uint32_t hwnd, uint32_t msg, uint32_t wparam, int32_t lparam) {
    return static_cast<int32_t>(hwnd ^ (msg << 8) ^ (wparam * 2654435761u)) ^ lparam;
  }

 private:
  static int32_t answer(uint32_t hwnd, uint32_t msg, uint32_t wparam, int32_t lparam, void*) {
    return expectedAnswer(hwnd, msg, wparam, lparam);
  }

  static jint job(uint32_t id) { return static_cast<jint>(id); }
  static std::string text(jstring s) { return s == nullptr ? "(null)" : TestJniEnv::text(s); }

  void expect(bool right, const char* what) {
    if (!right && mismatch_.empty()) mismatch_ = "caller " + std::to_string(index_) + ": " + what;
  }

  int index_;
  std::string defaultPrinter_;
  std::string printer_;
  std::string document_;
  std::string windowClass_;
  std::string title_;
  uint32_t printerStatus_;
  uint32_t named_ = 0;
  uint32_t unnamed_ = 0;
  uint32_t window_ = 0;
  std::unique_ptr<TestJniEnv> jni_;
  jstring printerName_ = nullptr;
  jstring nowhere_ = nullptr;
  jstring windowClassName_ = nullptr;
  std::string mismatch_;
};

}  // namespace testsupport
