// The Java face of the stand-in's control API (io.bridges.testkit.Control).
// Texts cross as Java strings: the stand-in's own conversion puts them into
// its current code page and back, so that a test never handles bytes.
#include <io_bridges_testkit_Control.h>
#include <jni.h>
#include <standin_control.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A Java string in the stand-in's current code page; null stays null.
class Ansi {
 public:
  // Goes through UTF-16 units and two conversion calls: the first, with no buffer, names the
  // number of bytes, and the second fills a block of that size. A null string returns before any
  // JNI call, because GetStringLength must not be given null.
  Ansi(JNIEnv* env, jstring text) : null_(text == nullptr) {
    if (null_) return;
    const jsize length = env->GetStringLength(text);
    std::vector<uint16_t> units(static_cast<size_t>(length));
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    // The vector starts zeroed and has one byte more than the count, so a zero stands behind the
    // converted text for the read below.
    std::vector<char> bytes(static_cast<size_t>(standin_to_ansi(units.data(), length, nullptr, 0)) + 1);
    standin_to_ansi(units.data(), length, bytes.data(), static_cast<int>(bytes.size()));
    // Reads up to the first zero byte, so a text with a zero inside is kept only as far as that.
    text_.assign(bytes.data());
  }
  // Points into this object. A temporary written inside a call's argument list lives until that
  // call returns; anything that needs the pointer for longer must keep the Ansi itself in a
  // variable, as jobDocument does.
  const char* get() const { return null_ ? nullptr : text_.c_str(); }

 private:
  bool null_;
  std::string text_;
};

// A platform function's name: ASCII, so modified UTF-8 is its bytes.
class Name {
 public:
  // The name must not be null, since GetStringUTFChars does not accept it. When the JVM cannot
  // supply the characters, chars_ is null, get() gives an empty name and the destructor has
  // nothing to release.
  Name(JNIEnv* env, jstring name) : env_(env), name_(name), chars_(env->GetStringUTFChars(name, nullptr)) {}
  ~Name() {
    if (chars_ != nullptr) env_->ReleaseStringUTFChars(name_, chars_);
  }
  // A copy would release the same characters a second time.
  Name(const Name&) = delete;
  Name& operator=(const Name&) = delete;
  const char* get() const { return chars_ != nullptr ? chars_ : ""; }

 private:
  JNIEnv* env_;
  jstring name_;
  const char* chars_;
};

// Never a null pointer, which an empty vector may give.
jstring javaUnits(JNIEnv* env, const std::vector<uint16_t>& units) {
  // For zero units NewString reads nothing from the pointer, so one static unit serves every empty
  // string.
  static const jchar kNone = 0;
  return env->NewString(units.empty() ? &kNone : reinterpret_cast<const jchar*>(units.data()),
                        static_cast<jsize>(units.size()));
}

// The first call names the number of units and the second fills exactly that many. The Java string
// takes its length from the vector, not from a terminator. Callers that may have no text go
// through javaTextOrNull.
jstring javaText(JNIEnv* env, const char* text) {
  std::vector<uint16_t> units(static_cast<size_t>(standin_from_ansi(text, nullptr, 0)));
  standin_from_ansi(text, units.data(), static_cast<int>(units.size()));
  return javaUnits(env, units);
}

// Text that a sized getter copies out (length first, -1 for none); null for none.
template <class Getter>
jstring fetchedText(JNIEnv* env, Getter get) {
  // The getter runs twice, first for the length and then for the bytes, so it must be repeatable
  // and what it captures must outlive both calls.
  const int length = get(nullptr, 0);
  // Length 0 is a text too and goes on to become an empty Java string; a negative length alone
  // becomes null.
  if (length < 0) return nullptr;
  // The length leaves out the closing zero: a text of 5 bytes gets a block of 6, and 6 is the size
  // the second call is told.
  std::vector<char> bytes(static_cast<size_t>(length) + 1);
  get(bytes.data(), static_cast<int>(bytes.size()));
  return javaText(env, bytes.data());
}

// What a stand-in callback needs to reach Java: the JVM and the object that
// Control's static dispatch methods take. The stand-in frees it through
// releaseUpcall once nothing can call it any more.
struct Upcall {
  // The JVM is kept rather than a JNIEnv, because a JNIEnv is valid on one thread only and a
  // callback may come on another.
  JavaVM* vm;
  // A global reference, so it stays valid after the native method that registered the callback has
  // returned.
  jobject target;
};

// The JNIEnv of the current thread for the length of a scope. A thread the JVM does not know is
// attached on entry and detached on exit; one it already knows is left as it was. get() is null
// when attaching failed, and each callback checks that before it touches Java.
class UpcallEnv {
 public:
  explicit UpcallEnv(JavaVM* vm) : vm_(vm) {
    if (vm->GetEnv(reinterpret_cast<void**>(&env_), JNI_VERSION_1_6) == JNI_EDETACHED) {
      attached_ = vm->AttachCurrentThread(reinterpret_cast<void**>(&env_), nullptr) == JNI_OK;
      if (!attached_) env_ = nullptr;
    }
  }
  // Detaches only what this object attached. A scope nested in another on the same thread finds it
  // attached and leaves it so; detaching there would take the JNIEnv from under the outer one.
  ~UpcallEnv() {
    if (attached_) vm_->DetachCurrentThread();
  }
  UpcallEnv(const UpcallEnv&) = delete;
  UpcallEnv& operator=(const UpcallEnv&) = delete;
  JNIEnv* get() const { return env_; }

 private:
  JavaVM* vm_;
  JNIEnv* env_ = nullptr;
  bool attached_ = false;
};

// A local reference, deleted when it goes.
template <class T>
class Local {
 public:
  Local(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
  ~Local() {
    // Local references otherwise last until the native method returns to Java, or until an
    // attached thread detaches. Deleting them here keeps loops and repeated callbacks from piling
    // them up.
    if (ref_ != nullptr) env_->DeleteLocalRef(ref_);
  }
  Local(const Local&) = delete;
  Local& operator=(const Local&) = delete;
  T get() const { return ref_; }

 private:
  JNIEnv* env_;
  T ref_;
};

// Each call makes a new local reference, which callers put into a Local. On a thread attached from
// native code FindClass searches the system class loader, so Control has to be visible there.
jclass controlClass(JNIEnv* env) { return env->FindClass("io/bridges/testkit/Control"); }

// The Java side catches what the test's function throws; anything left is the JVM's own.
void clearPending(JNIEnv* env) {
  // Most JNI functions must not be called while an exception is pending, and one left here would
  // surface in whatever Java code called the platform function.
  if (env->ExceptionCheck()) env->ExceptionClear();
}

// The answer of a window whose test supplied one. It runs on the sending thread with the window
// manager's lock released, so the Java function may call Control again. The sender's shared hold
// on the AnswerBox keeps the context alive meanwhile, even if the function replaces the answer or
// destroys the window.
int32_t answerInJava(uint32_t hwnd, uint32_t msg, uint32_t wparam, int32_t lparam, void* context) {
  const Upcall* upcall = static_cast<const Upcall*>(context);
  // Declared before every Local, so it is destroyed after them: their references are deleted while
  // the thread is still attached.
  UpcallEnv scope(upcall->vm);
  JNIEnv* env = scope.get();
  // 0 is also what a window without an answer gives to most messages.
  if (env == nullptr) return 0;
  const Local<jclass> control(env, controlClass(env));
  jmethodID answer = env->GetStaticMethodID(control.get(), "answer", "(Ljava/lang/Object;IIII)I");
  const jint result = env->CallStaticIntMethod(control.get(), answer, upcall->target, static_cast<jint>(hwnd),
                                               static_cast<jint>(msg), static_cast<jint>(wparam), lparam);
  clearPending(env);
  return result;
}

// The same path as answerInJava, for a callback that takes nothing but its target and answers
// nothing.
void runInJava(void* context) {
  const Upcall* upcall = static_cast<const Upcall*>(context);
  UpcallEnv scope(upcall->vm);
  JNIEnv* env = scope.get();
  if (env == nullptr) return;
  const Local<jclass> control(env, controlClass(env));
  jmethodID run = env->GetStaticMethodID(control.get(), "run", "(Ljava/lang/Object;)V");
  env->CallStaticVoidMethod(control.get(), run, upcall->target);
  clearPending(env);
}

jstring javaTextOrNull(JNIEnv* env, const char* text) { return text == nullptr ? nullptr : javaText(env, text); }

// Passes one logged call to Java and returns Java's boolean as an int. Where Java cannot be asked,
// for want of a JNIEnv or of an array, the answer is 1, the same as a true from Java.
int callHookInJava(void* context, const standin_call* call) {
  const Upcall* upcall = static_cast<const Upcall*>(context);
  UpcallEnv scope(upcall->vm);
  JNIEnv* env = scope.get();
  if (env == nullptr) return 1;
  const Local<jclass> control(env, controlClass(env));
  jmethodID onCall = env->GetStaticMethodID(control.get(), "onCall", "(Ljava/lang/Object;JI[JLjava/lang/String;)Z");
  jlong values[STANDIN_MAX_ARGUMENTS];
  // The cast keeps all 64 bits, so an argument with its top bit set reaches Java as a negative
  // long.
  for (int i = 0; i < call->argument_count; ++i) values[i] = static_cast<jlong>(call->arguments[i]);
  const Local<jlongArray> arguments(env, env->NewLongArray(call->argument_count));
  if (arguments.get() == nullptr) {
    // A failed NewLongArray leaves an OutOfMemoryError pending, which must not reach the code that
    // made the platform call.
    clearPending(env);
    return 1;
  }
  env->SetLongArrayRegion(arguments.get(), 0, call->argument_count, values);
  const Local<jstring> text(env, javaTextOrNull(env, call->text));
  const jboolean keep = env->CallStaticBooleanMethod(control.get(), onCall, upcall->target,
                                                     static_cast<jlong>(call->sequence), call->number,
                                                     arguments.get(), text.get());
  clearPending(env);
  return keep;
}

// A call that belongs to no test throws in the caller's own thread: what the
// report throws stays pending until the bridge's method returns. While it is
// pending, nothing more reaches Java. getWindowText still makes its empty
// answer meanwhile, which -Xcheck:jni warns of; the JVM makes it all the same.
void reportInJava(void* context, int kind, const char* function, uint32_t handle, const char* printer) {
  // The context is the JVM itself, not an Upcall: a reporter has no target object, so there is
  // nothing to release when it is removed.
  UpcallEnv scope(static_cast<JavaVM*>(context));
  JNIEnv* env = scope.get();
  // Checked before the first JNI call below, none of which may be made with an exception pending.
  // An earlier report's exception therefore stays the one that the test sees.
  if (env == nullptr || env->ExceptionCheck()) return;
  const Local<jclass> control(env, controlClass(env));
  jmethodID report = env->GetStaticMethodID(control.get(), "report", "(ILjava/lang/String;ILjava/lang/String;)V");
  // Function names are ASCII and can go in as modified UTF-8; the printer's name is in the current
  // code page and needs the conversion.
  const Local<jstring> name(env, env->NewStringUTF(function));
  const Local<jstring> on(env, javaTextOrNull(env, printer));
  env->CallStaticVoidMethod(control.get(), report, kind, name.get(), static_cast<jint>(handle), on.get());
  // These two kinds leave the exception for the caller. For the others it is dropped, so that they
  // never throw into the code under test.
  if (kind != STANDIN_REPORT_NOT_HELD && kind != STANDIN_REPORT_LATE) clearPending(env);
}

// Asks Java whether the current call is owned. It answers 1 without asking when there is no JNIEnv
// or an exception is pending, as reportInJava may have left one; otherwise the question itself
// would be an illegal JNI call.
int ownsInJava(void* context) {
  UpcallEnv scope(static_cast<JavaVM*>(context));
  JNIEnv* env = scope.get();
  if (env == nullptr || env->ExceptionCheck()) return 1;
  const Local<jclass> control(env, controlClass(env));
  jmethodID owns = env->GetStaticMethodID(control.get(), "owns", "()Z");
  const jboolean answer = env->CallStaticBooleanMethod(control.get(), owns);
  clearPending(env);
  return answer;
}

// Runs on whichever thread lets go last, such as a sender whose answer was replaced during its
// send, so it finds its own JNIEnv. It must run once for each upcall, since it also frees the
// struct.
void releaseUpcall(void* context) {
  Upcall* upcall = static_cast<Upcall*>(context);
  {
    UpcallEnv scope(upcall->vm);
    if (scope.get() != nullptr) scope.get()->DeleteGlobalRef(upcall->target);
  }
  delete upcall;
}

// Expects a target that is not null. The reference passed in is valid only during the current
// native method, hence the global one made here.
Upcall* newUpcall(JNIEnv* env, jobject target) {
  JavaVM* vm = nullptr;
  if (env->GetJavaVM(&vm) != JNI_OK) return nullptr;
  return new Upcall{vm, env->NewGlobalRef(target)};
}

// Owns a new upcall until the stand-in takes it.
class NewUpcall {
 public:
  // A null target makes no upcall, so get() is null and the destructor does nothing.
  NewUpcall(JNIEnv* env, jobject target) : upcall_(target != nullptr ? newUpcall(env, target) : nullptr) {}
  ~NewUpcall() {
    if (upcall_ != nullptr) releaseUpcall(upcall_);
  }
  NewUpcall(const NewUpcall&) = delete;
  NewUpcall& operator=(const NewUpcall&) = delete;
  Upcall* get() const { return upcall_; }
  void handedOver() { upcall_ = nullptr; }

 private:
  Upcall* upcall_;
};

}  // namespace

extern "C" {

// Builds the exported name by which the JVM finds a native method: CONTROL(void, reset) declares
// Java_io_bridges_testkit_Control_reset. The names must match those of the Java class exactly.
#define CONTROL(ret, name) JNIEXPORT ret JNICALL Java_io_bridges_testkit_Control_##name

CONTROL(void, reset)(JNIEnv*, jclass) { standin_reset(); }

CONTROL(jboolean, switchCodePage)(JNIEnv*, jclass, jint codePage) {
  return standin_switch_code_page(static_cast<uint32_t>(codePage)) != 0;
}

CONTROL(jint, codePage)(JNIEnv*, jclass) { return static_cast<jint>(standin_code_page()); }

// Where a text stops fitting the current code page exactly, -1 when it fits.
CONTROL(jint, firstUnheld)(JNIEnv* env, jclass, jstring text) {
  // The units go over unconverted rather than through Ansi, whose conversion would already have
  // replaced the characters being looked for.
  const jsize length = env->GetStringLength(text);
  std::vector<uint16_t> units(static_cast<size_t>(length));
  env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
  return standin_first_unheld(units.data(), length);
}

// The same in a code page of the platform's, whatever the current one is; -2 for another.
CONTROL(jint, firstUnheldIn)(JNIEnv* env, jclass, jstring text, jint codePage) {
  const jsize length = env->GetStringLength(text);
  std::vector<uint16_t> units(static_cast<size_t>(length));
  env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
  return standin_first_unheld_in(static_cast<uint32_t>(codePage), units.data(), length);
}

// The text as the current code page shows it, look-alikes and default characters in.
CONTROL(jstring, asCodePageHolds)(JNIEnv* env, jclass, jstring text) { return javaText(env, Ansi(env, text).get()); }

CONTROL(void, addPrinter)(JNIEnv* env, jclass, jstring name, jint status) {
  standin_add_printer(Ansi(env, name).get(), static_cast<uint32_t>(status));
}

CONTROL(jboolean, removePrinter)(JNIEnv* env, jclass, jstring name) {
  return standin_remove_printer(Ansi(env, name).get()) != 0;
}

CONTROL(jboolean, setPrinterStatus)(JNIEnv* env, jclass, jstring name, jint status) {
  return standin_set_printer_status(Ansi(env, name).get(), static_cast<uint32_t>(status)) != 0;
}

CONTROL(jboolean, setPrinterComment)(JNIEnv* env, jclass, jstring name, jstring comment) {
  return standin_set_printer_comment(Ansi(env, name).get(), Ansi(env, comment).get()) != 0;
}

CONTROL(void, setDefaultPrinter)(JNIEnv* env, jclass, jstring name) {
  standin_set_default_printer(Ansi(env, name).get());
}

CONTROL(jint, addJob)(JNIEnv* env, jclass, jstring printer, jstring document, jint status) {
  return static_cast<jint>(
      standin_add_job(Ansi(env, printer).get(), Ansi(env, document).get(), static_cast<uint32_t>(status)));
}

CONTROL(jboolean, removeJob)(JNIEnv* env, jclass, jstring printer, jint id) {
  return standin_remove_job(Ansi(env, printer).get(), static_cast<uint32_t>(id)) != 0;
}

CONTROL(jboolean, setJobStatus)(JNIEnv* env, jclass, jstring printer, jint id, jint status) {
  return standin_set_job_status(Ansi(env, printer).get(), static_cast<uint32_t>(id), static_cast<uint32_t>(status)) !=
         0;
}

CONTROL(jboolean, setJobDocument)(JNIEnv* env, jclass, jstring printer, jint id, jstring document) {
  return standin_set_job_document(Ansi(env, printer).get(), static_cast<uint32_t>(id), Ansi(env, document).get()) !=
         0;
}

// The status word as a long: -1 when there is no such job.
CONTROL(jlong, jobStatus)(JNIEnv* env, jclass, jstring printer, jint id) {
  // A separate flag, because 0 can be a real status. The status widens without its sign, so
  // 0xFFFFFFFF becomes 4294967295 and cannot be taken for the -1 of a missing job.
  int found = 0;
  const uint32_t status = standin_job_status(Ansi(env, printer).get(), static_cast<uint32_t>(id), &found);
  return found ? static_cast<jlong>(status) : -1;
}

CONTROL(jstring, jobDocument)(JNIEnv* env, jclass, jstring printer, jint id) {
  // Converted once and kept in a variable, because fetchedText calls the getter twice with this
  // pointer.
  const Ansi name(env, printer);
  return fetchedText(env, [&](char* buffer, int size) {
    return standin_job_document(name.get(), static_cast<uint32_t>(id), buffer, size);
  });
}

CONTROL(jint, jobCount)(JNIEnv* env, jclass, jstring printer) {
  return standin_job_count(Ansi(env, printer).get());
}

CONTROL(jint, jobAt)(JNIEnv* env, jclass, jstring printer, jint position) {
  return static_cast<jint>(standin_job_at(Ansi(env, printer).get(), position));
}

CONTROL(void, setModuleLoading)(JNIEnv*, jclass, jint mode) { standin_set_loader(mode); }

CONTROL(jint, moduleReferences)(JNIEnv*, jclass) { return standin_module_references(); }

CONTROL(jint, openPrinterHandles)(JNIEnv*, jclass) { return standin_open_printer_handles(); }

CONTROL(void, setSuccessFlag)(JNIEnv* env, jclass, jstring function, jint flag) {
  standin_set_success_flag(Name(env, function).get(), flag);
}

CONTROL(void, failNextCalls)(JNIEnv* env, jclass, jstring function, jint count) {
  standin_fail_next_calls(Name(env, function).get(), count);
}

CONTROL(jint, callCount)(JNIEnv* env, jclass, jstring function) {
  return standin_call_count(Name(env, function).get());
}

CONTROL(jlongArray, lastArguments)(JNIEnv* env, jclass, jstring function) {
  // Room for eight arguments, as many as EnumJobsA and WideCharToMultiByte take. Only the first
  // `count` places of `values` are set, and only those are copied out.
  uint64_t arguments[8] = {};
  const int count = standin_last_arguments(Name(env, function).get(), arguments);
  jlong values[8];
  for (int i = 0; i < count; ++i) values[i] = static_cast<jlong>(arguments[i]);
  jlongArray array = env->NewLongArray(count);
  // A null array means that an OutOfMemoryError is pending; it is thrown in Java once this method
  // returns.
  if (array != nullptr) env->SetLongArrayRegion(array, 0, count, values);
  return array;
}

CONTROL(jstring, lastText)(JNIEnv* env, jclass, jstring function) {
  const Name name(env, function);
  return fetchedText(env, [&](char* buffer, int size) { return standin_last_text(name.get(), buffer, size); });
}

CONTROL(jint, addWindow)(JNIEnv* env, jclass, jstring className, jstring text) {
  // Handles use the top bit, so they are negative in Java: the first window, 0x80C40010, arrives
  // as -2134638576. Casting back to uint32_t restores the same bits. A null class name adds no
  // window and gives 0; a null text becomes an empty one.
  return static_cast<jint>(standin_add_window(Ansi(env, className).get(), Ansi(env, text).get()));
}

CONTROL(jboolean, setWindowText)(JNIEnv* env, jclass, jint hwnd, jstring text) {
  return standin_set_window_text(static_cast<uint32_t>(hwnd), Ansi(env, text).get()) != 0;
}

CONTROL(jboolean, setWindowInOtherProcess)(JNIEnv*, jclass, jint hwnd, jboolean other) {
  // The setting changes only how GetWindowTextA cuts a text that is too long for the caller's
  // buffer; a text that fits is copied alike either way.
  return standin_set_window_in_other_process(static_cast<uint32_t>(hwnd), other) != 0;
}

CONTROL(jboolean, destroyWindow)(JNIEnv*, jclass, jint hwnd) {
  return standin_destroy_window(static_cast<uint32_t>(hwnd)) != 0;
}

// false when the handle names no window.
CONTROL(jboolean, setWindowAnswer)(JNIEnv* env, jclass, jint hwnd, jobject answer) {
  NewUpcall upcall(env, answer);
  // A null answer passes null for all three and takes the window's present answer away, after
  // which it responds as the default window procedure does.
  const int set = standin_set_window_answer_owned(static_cast<uint32_t>(hwnd), answer != nullptr ? answerInJava : nullptr,
                                                  upcall.get(), answer != nullptr ? releaseUpcall : nullptr);
  // From here the window's AnswerBox owns the upcall and calls releaseUpcall when its last holder
  // lets go.
  if (set) upcall.handedOver();
  return set != 0;
}

CONTROL(void, setBetweenCallsHook)(JNIEnv* env, jclass, jobject change) {
  NewUpcall upcall(env, change);
  standin_set_between_calls_hook_owned(change != nullptr ? runInJava : nullptr, upcall.get(),
                                       change != nullptr ? releaseUpcall : nullptr);
  // Setting this hook reports no result to test, so any upcall made counts as taken. A null change
  // passes no function and has nothing to hand over.
  if (change != nullptr) upcall.handedOver();
}

CONTROL(jboolean, addCallHook)(JNIEnv* env, jclass, jstring function, jint nth, jobject hook) {
  NewUpcall upcall(env, hook);
  const int added = standin_add_call_hook(Name(env, function).get(), nth, callHookInJava, upcall.get(), releaseUpcall);
  // A hook that was not added stays with `upcall`, whose destructor releases it.
  if (added) upcall.handedOver();
  return added != 0;
}

CONTROL(void, installReporter)(JNIEnv* env, jclass) {
  JavaVM* vm = nullptr;
  // The JVM outlives the registration, so it is passed as it is, with no release function.
  if (env->GetJavaVM(&vm) == JNI_OK) standin_set_reporter(reportInJava, vm);
}

CONTROL(void, removeReporter)(JNIEnv*, jclass) { standin_set_reporter(nullptr, nullptr); }

CONTROL(void, installOwner)(JNIEnv* env, jclass) {
  JavaVM* vm = nullptr;
  if (env->GetJavaVM(&vm) == JNI_OK) standin_set_owner(ownsInJava, vm);
}

CONTROL(void, newTurn)(JNIEnv*, jclass) { standin_new_turn(); }

CONTROL(void, setHeld)(JNIEnv*, jclass, jboolean held) { standin_set_held(held); }

CONTROL(void, keepJournal)(JNIEnv*, jclass, jboolean on) { standin_keep_journal(on); }

CONTROL(jobjectArray, functionNames)(JNIEnv* env, jclass) {
  const int count = standin_function_count();
  const Local<jclass> stringClass(env, env->FindClass("java/lang/String"));
  jobjectArray names = env->NewObjectArray(count, stringClass.get(), nullptr);
  // When the array could not be made, the loop is skipped and null goes back with the error
  // pending.
  for (int i = 0; names != nullptr && i < count; ++i) {
    // Deleted at the end of each round, so the number of local references does not grow with the
    // number of functions.
    const Local<jstring> name(env, env->NewStringUTF(standin_function_name(i)));
    env->SetObjectArrayElement(names, i, name.get());
  }
  return names;
}

CONTROL(jboolean, canFail)(JNIEnv* env, jclass, jstring function) {
  return standin_function_can_fail(Name(env, function).get()) != 0;
}

CONTROL(jboolean, canBeForced)(JNIEnv* env, jclass, jstring function) {
  return standin_function_can_be_forced(Name(env, function).get()) != 0;
}

CONTROL(void, forceNextFailures)(JNIEnv* env, jclass, jstring function, jint count) {
  standin_force_next_failures(Name(env, function).get(), count);
}

CONTROL(jint, failuresDue)(JNIEnv* env, jclass, jstring function) {
  return standin_failures_due(Name(env, function).get());
}

CONTROL(jint, scriptedAnswers)(JNIEnv* env, jclass, jstring function) {
  return standin_scripted_answers(Name(env, function).get());
}

CONTROL(jint, printerKnown)(JNIEnv* env, jclass, jstring name) {
  return standin_printer_known(Ansi(env, name).get());
}

// Existing printers first, then removed ones, each by the name it was added under.
CONTROL(jobjectArray, printerNames)(JNIEnv* env, jclass) {
  std::vector<char> all(static_cast<size_t>(standin_printer_names(nullptr, 0)));
  standin_printer_names(all.data(), static_cast<int>(all.size()));
  std::vector<std::string> names;
  // The block holds the names one after another, each closed by a zero. For "A" and "Lab" it is 6
  // bytes: the walk starts at 0, moves by 2 to the second name, then by 4 to 6 and stops. The size
  // must count one zero for each name and no extra one, which would be read as another, empty
  // name.
  for (size_t at = 0; at < all.size(); at += names.back().size() + 1) names.emplace_back(all.data() + at);
  const Local<jclass> stringClass(env, env->FindClass("java/lang/String"));
  jobjectArray array = env->NewObjectArray(static_cast<jsize>(names.size()), stringClass.get(), nullptr);
  for (size_t i = 0; array != nullptr && i < names.size(); ++i) {
    const Local<jstring> name(env, javaText(env, names[i].c_str()));
    env->SetObjectArrayElement(array, static_cast<jsize>(i), name.get());
  }
  return array;
}

CONTROL(jstring, handlePrinter)(JNIEnv* env, jclass, jint handle) {
  return fetchedText(env, [&](char* buffer, int size) {
    return standin_handle_printer(static_cast<uint32_t>(handle), buffer, size, nullptr);
  });
}

// The window's answer, or Long.MIN_VALUE when the handle names no window.
CONTROL(jlong, deliver)(JNIEnv*, jclass, jint hwnd, jint message, jint wParam, jint lParam) {
  // Needed because 0 is an ordinary answer. Delivery this way does not enter the call log and
  // meets no forced failure, unlike SendMessageA, and the broadcast handle finds no window here.
  int found = 0;
  const int32_t answer = standin_deliver(static_cast<uint32_t>(hwnd), static_cast<uint32_t>(message),
                                         static_cast<uint32_t>(wParam), lParam, &found);
  // An answer has 32 bits, so widened to a long it cannot equal INT64_MIN.
  return found ? static_cast<jlong>(answer) : INT64_MIN;
}

CONTROL(jboolean, windowExists)(JNIEnv*, jclass, jint hwnd) {
  return standin_window_exists(static_cast<uint32_t>(hwnd)) != 0;
}

CONTROL(jlong, journalFirst)(JNIEnv*, jclass) { return static_cast<jlong>(standin_journal_first()); }

CONTROL(jlong, journalLost)(JNIEnv*, jclass) { return static_cast<jlong>(standin_journal_lost()); }

// One call of the journal: {function, long[] values, text or null}, or null
// when it is not kept. values: number, answer known (0 or 1), answer, then
// the arguments.
CONTROL(jobjectArray, journalEntry)(JNIEnv* env, jclass, jlong sequence) {
  standin_journal_record record{};
  // The first call gives the length of the text in units: -2 for an entry that is not kept,
  // another negative number for one without text, and 0 for an empty text.
  const int length = standin_journal_entry(static_cast<uint64_t>(sequence), &record, nullptr, 0);
  if (length == -2) return nullptr;
  std::vector<uint16_t> units(length > 0 ? static_cast<size_t>(length) : 0);
  // Fills the record again together with the text. Without a text the vector is empty and the size
  // passed is 0.
  standin_journal_entry(static_cast<uint64_t>(sequence), &record, units.data(), static_cast<int>(units.size()));
  jlong values[3 + STANDIN_MAX_ARGUMENTS];
  values[0] = record.number;
  values[1] = record.has_answer;
  values[2] = record.answer;
  // Arguments follow the three fixed values, so a call with two arguments gives an array of five.
  for (int i = 0; i < record.argument_count; ++i) values[3 + i] = static_cast<jlong>(record.arguments[i]);
  const Local<jclass> objectClass(env, env->FindClass("java/lang/Object"));
  jobjectArray entry = env->NewObjectArray(3, objectClass.get(), nullptr);
  if (entry == nullptr) return nullptr;
  const Local<jstring> function(env, env->NewStringUTF(record.function));
  const Local<jlongArray> numbers(env, env->NewLongArray(3 + record.argument_count));
  // As with the entry above, null here comes with an OutOfMemoryError pending, which Java throws,
  // so it is not mistaken for an entry that is not kept.
  if (numbers.get() == nullptr) return nullptr;
  env->SetLongArrayRegion(numbers.get(), 0, 3 + record.argument_count, values);
  // Tests the length and not the vector, which is empty in both cases: an empty text stays an
  // empty string, a missing one is null.
  const Local<jstring> text(env, length >= 0 ? javaUnits(env, units) : nullptr);
  // The array keeps its own references, so the three Locals may go when the method returns.
  env->SetObjectArrayElement(entry, 0, function.get());
  env->SetObjectArrayElement(entry, 1, numbers.get());
  env->SetObjectArrayElement(entry, 2, text.get());
  return entry;
}

// Takes the oldest posted message into four ints; false when none is queued.
CONTROL(jboolean, takePosted)(JNIEnv* env, jclass, jintArray into) {
  uint32_t hwnd = 0, msg = 0, wparam = 0;
  int32_t lparam = 0;
  // Returns before `into` is touched, so its old contents stay when the queue is empty.
  if (!standin_take_posted(&hwnd, &msg, &wparam, &lparam)) return JNI_FALSE;
  // In order: window, message, wParam, lParam. The window is 0 for a message posted to a null
  // handle, and otherwise negative, by the same bits as in addWindow.
  const jint values[4] = {static_cast<jint>(hwnd), static_cast<jint>(msg), static_cast<jint>(wparam), lparam};
  // `into` needs room for at least four ints. The message has already left the queue, so a shorter
  // array would lose it to an ArrayIndexOutOfBoundsException.
  env->SetIntArrayRegion(into, 0, 4, values);
  return JNI_TRUE;
}

}  // extern "C"
