// Calls one method of ours or of the literal bridge a number of times, so that
// callgrind can count the instructions of a call; bench/count-instructions runs
// it for each case and collects only countedCalls(). The JNI environment costs
// next to nothing, so ours minus literal is what our text handling adds.
//   call-instructions ours|literal|plain METHOD ascii|umlauts LENGTH CALLS
#include <bench_Literal.h>
#include <bench_Plain.h>
#include <korrin_Korrin.h>
#include <pallomet_Pallomet.h>
#include <standin_control.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cheap_jni_env.h"

namespace {

using testsupport::CheapJniEnv;

// A text of `length` characters: ASCII, or Windows-1252 umlauts as in the Java
// figures; `utf8` is the same text as Java hands it over (the literal bridge's name).
struct Text {
  std::string ansi;
  std::string utf8;
};

Text makeText(bool umlauts, size_t length) {
  const std::string cycle = umlauts ? "Gr\xFC\xDF" "e aus K\xF6ln, B\xFCro S\xFC" "d, \xDC" "bergr\xF6\xDF" "e; " : "p";
  Text t;
  while (t.ansi.size() < length) t.ansi += cycle[t.ansi.size() % cycle.size()];
  for (char c : t.ansi) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      t.utf8 += c;
    } else {
      t.utf8 += static_cast<char>(0xC0 | b >> 6);
      t.utf8 += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return t;
}

struct Ways {
  jstring (*getDefaultPrinter)(JNIEnv*, jclass);
  jint (*openPrinter)(JNIEnv*, jclass, jstring);
  jboolean (*closePrinter)(JNIEnv*, jclass, jint);
  jint (*getPrinterStatus)(JNIEnv*, jclass, jint);
  jint (*getNumJobs)(JNIEnv*, jclass, jint);
  jint (*getJobID)(JNIEnv*, jclass, jint, jint);
  jstring (*getJobName)(JNIEnv*, jclass, jint, jint);
  jint (*getJobStatus)(JNIEnv*, jclass, jint, jint);
  jboolean (*setJob)(JNIEnv*, jclass, jint, jint, jint);
  jint (*findWindow)(JNIEnv*, jclass, jstring);
  jstring (*getWindowText)(JNIEnv*, jclass, jint);
  jlong (*sendMessage)(JNIEnv*, jclass, jint, jint, jint, jint);
  jboolean (*postMessage)(JNIEnv*, jclass, jint, jint, jint, jint);
};

const Ways kOurs = {
    Java_pallomet_Pallomet_getDefaultPrinter, Java_pallomet_Pallomet_openPrinter,
    Java_pallomet_Pallomet_closePrinter,      Java_pallomet_Pallomet_getPrinterStatus,
    Java_pallomet_Pallomet_getNumJobs,        Java_pallomet_Pallomet_getJobID,
    Java_pallomet_Pallomet_getJobName,        Java_pallomet_Pallomet_getJobStatus,
    Java_pallomet_Pallomet_setJob,            Java_korrin_Korrin_findWindow,
    Java_korrin_Korrin_getWindowText,         Java_korrin_Korrin_sendMessage,
    Java_korrin_Korrin_postMessage,
};

const Ways kLiteral = {
    Java_bench_Literal_getDefaultPrinter, Java_bench_Literal_openPrinter,  Java_bench_Literal_closePrinter,
    Java_bench_Literal_getPrinterStatus,  Java_bench_Literal_getNumJobs,   Java_bench_Literal_getJobID,
    Java_bench_Literal_getJobName,        Java_bench_Literal_getJobStatus, Java_bench_Literal_setJob,
    Java_bench_Literal_findWindow,        Java_bench_Literal_getWindowText, Java_bench_Literal_sendMessage,
    Java_bench_Literal_postMessage,
};

// The plain bridge has only the methods that carry text; the others are the literal ones.
const Ways kPlain = {
    Java_bench_Plain_getDefaultPrinter, Java_bench_Plain_openPrinter,  Java_bench_Literal_closePrinter,
    Java_bench_Literal_getPrinterStatus,  Java_bench_Literal_getNumJobs,   Java_bench_Literal_getJobID,
    Java_bench_Plain_getJobName,        Java_bench_Literal_getJobStatus, Java_bench_Literal_setJob,
    Java_bench_Plain_findWindow,        Java_bench_Plain_getWindowText, Java_bench_Literal_sendMessage,
    Java_bench_Literal_postMessage,
};

// What one call needs: the platform's objects and the name as the way hands it over.
struct Setup {
  const Ways* way;
  JNIEnv* env;
  jstring name;
  jint printer;
  jint job;
  jint window;
  std::vector<jint> handles;
};

volatile long sink;

// The calls that callgrind counts: nothing else runs inside.
__attribute__((noinline)) long countedCalls(const std::string& method, Setup& s, int calls) {
  const Ways& w = *s.way;
  long folded = 0;
  for (int i = 0; i < calls; ++i) {
    if (method == "getDefaultPrinter") {
      folded += w.getDefaultPrinter(s.env, nullptr) != nullptr;
    } else if (method == "openPrinter") {
      s.handles[static_cast<size_t>(i)] = w.openPrinter(s.env, nullptr, s.name);
      folded += s.handles[static_cast<size_t>(i)] != 0;
    } else if (method == "closePrinter") {
      folded += w.closePrinter(s.env, nullptr, s.handles[static_cast<size_t>(i)]);
    } else if (method == "getPrinterStatus") {
      folded += w.getPrinterStatus(s.env, nullptr, s.printer);
    } else if (method == "getNumJobs") {
      folded += w.getNumJobs(s.env, nullptr, s.printer);
    } else if (method == "getJobID") {
      folded += w.getJobID(s.env, nullptr, s.printer, 1);
    } else if (method == "getJobName") {
      folded += w.getJobName(s.env, nullptr, s.printer, s.job) != nullptr;
    } else if (method == "getJobStatus") {
      folded += w.getJobStatus(s.env, nullptr, s.printer, s.job);
    } else if (method == "setJob") {
      folded += w.setJob(s.env, nullptr, s.printer, s.job, 1);
    } else if (method == "findWindow") {
      folded += w.findWindow(s.env, nullptr, s.name);
    } else if (method == "getWindowText") {
      folded += w.getWindowText(s.env, nullptr, s.window) != nullptr;
    } else if (method == "sendMessage") {
      folded += w.sendMessage(s.env, nullptr, s.window, 0, i, 0);
    } else if (method == "postMessage") {
      folded += w.postMessage(s.env, nullptr, s.window, 0x400, i, 0);
    }
  }
  sink = sink + folded;
  return folded;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s ours|literal|plain METHOD ascii|umlauts LENGTH CALLS\n", argv[0]);
    return 2;
  }
  const bool ours = std::strcmp(argv[1], "ours") == 0;
  const bool plain = std::strcmp(argv[1], "plain") == 0;
  const std::string method = argv[2];
  const Text t = makeText(std::strcmp(argv[3], "umlauts") == 0, std::strtoul(argv[4], nullptr, 10));
  const int calls = std::atoi(argv[5]);
  const std::string className = t.ansi.substr(0, 256);
  const std::string classUtf8 = makeText(std::strcmp(argv[3], "umlauts") == 0, className.size()).utf8;

  // Each way finds what it asks for: ours and plain by the code page's bytes, the literal one by Java's.
  standin_reset();
  standin_add_printer(t.ansi.c_str(), 0);
  standin_add_printer(t.utf8.c_str(), 0);
  standin_set_default_printer(t.ansi.c_str());
  standin_add_printer("Office", 0x400);
  CheapJniEnv jni;
  Setup s{ours ? &kOurs : plain ? &kPlain : &kLiteral, &jni.env, nullptr, 0, 0, 0, std::vector<jint>(static_cast<size_t>(calls))};
  s.job = static_cast<jint>(standin_add_job("Office", t.ansi.c_str(), 8));
  standin_add_job("Office", "letter.txt", 0);
  s.window = static_cast<jint>(standin_add_window(className.c_str(), t.ansi.c_str()));
  standin_add_window(classUtf8.c_str(), t.ansi.c_str());
  s.printer = Java_pallomet_Pallomet_openPrinter(s.env, nullptr, CheapJniEnv::string("Office"));
  // Ours and plain take Java's characters and convert them; the literal bridge hands them on.
  const std::string java = method == "findWindow" ? classUtf8 : t.utf8;
  s.name = CheapJniEnv::string(java.c_str());

  // One uncounted call first, so that lazy binding and first touches stay out of the count.
  Setup warm = s;
  warm.handles.assign(1, s.way->openPrinter(s.env, nullptr, s.name));
  // What is counted is a call that succeeds (sendMessage's answer is the window's, 0 here).
  if (countedCalls(method, warm, 1) == 0 && method != "sendMessage") {
    std::fprintf(stderr, "%s %s %s %s: the call failed\n", argv[1], argv[2], argv[3], argv[4]);
    return 1;
  }
  s.way->closePrinter(s.env, nullptr, warm.handles[0]);

  if (method == "closePrinter") {
    for (jint& h : s.handles) h = s.way->openPrinter(s.env, nullptr, s.name);
  }
  countedCalls(method, s, calls);
  if (method == "openPrinter") {
    for (jint h : s.handles) s.way->closePrinter(s.env, nullptr, h);
  }
  while (standin_take_posted(nullptr, nullptr, nullptr, nullptr) != 0) {
  }
  return 0;
}
