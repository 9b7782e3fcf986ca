// Jobs in a printer's queue: found by position, read by identifier, controlled by command.
#include <pallomet_Pallomet.h>

#include <cstddef>

#include "bridge_conventions.h"
#include "spooler_queries.h"

#if !defined(_WIN64) && UINTPTR_MAX == 0xFFFFFFFFu
// With 4-byte pointers, pDocument follows JobId and three string pointers (4 + 3 * 4 = 16), and
// Status follows six (4 + 6 * 4 = 28).
static_assert(offsetof(JOB_INFO_1A, JobId) == 0, "JOB_INFO_1A.JobId must sit at byte 0");
static_assert(offsetof(JOB_INFO_1A, pDocument) == 16, "JOB_INFO_1A.pDocument must sit at byte 16");
static_assert(offsetof(JOB_INFO_1A, Status) == 28, "JOB_INFO_1A.Status must sit at byte 28");
#endif

// Level 1 makes the block a JOB_INFO_1A. The caller owns it and must release it with std::free;
// null means there is nothing to read or free.
BYTE* pallomet::queryJobInfo(HANDLE printer, DWORD job) {
  return sizedQuery([printer, job](BYTE* block, DWORD size, LPDWORD needed) {
    return GetJobA(printer, job, 1, block, size, needed);
  });
}

// Positions count from 0, and one entry is asked for, so position 2 reads the third job. A failed
// query and a position past the end both give 0.
extern "C" JNIEXPORT jint JNICALL Java_pallomet_Pallomet_getJobID(JNIEnv*, jclass, jint printer, jint position) {
  DWORD returned = 0;
  BYTE* block = pallomet::sizedQuery([&](BYTE* buffer, DWORD size, LPDWORD needed) {
    return EnumJobsA(bridge::handleFromJava<HANDLE>(printer), static_cast<DWORD>(position), 1, 1, buffer, size,
                     needed, &returned);
  });
  if (block == nullptr) return 0;
  // The enumeration can succeed with no entries, and then the block holds no JobId to read.
  DWORD id = returned != 0 ? reinterpret_cast<JOB_INFO_1A*>(block)->JobId : 0;
  std::free(block);
  return static_cast<jint>(id);
}

extern "C" JNIEXPORT jstring JNICALL Java_pallomet_Pallomet_getJobName(JNIEnv* env, jclass, jint printer, jint job) {
  BYTE* block = pallomet::queryJobInfo(bridge::handleFromJava<HANDLE>(printer), static_cast<DWORD>(job));
  if (block == nullptr) return nullptr;
  const char* document = reinterpret_cast<JOB_INFO_1A*>(block)->pDocument;
  // The document name lies inside the block, so the Java string must be made before the free.
  jstring name = document != nullptr ? bridge::toJavaString(env, document) : nullptr;
  std::free(block);
  return name;
}

// A result of 0 is ambiguous: the query failed, or the job has no status bits set.
extern "C" JNIEXPORT jint JNICALL Java_pallomet_Pallomet_getJobStatus(JNIEnv*, jclass, jint printer, jint job) {
  BYTE* block = pallomet::queryJobInfo(bridge::handleFromJava<HANDLE>(printer), static_cast<DWORD>(job));
  if (block == nullptr) return 0;
  DWORD status = reinterpret_cast<JOB_INFO_1A*>(block)->Status;
  std::free(block);
  return static_cast<jint>(status);
}

extern "C" JNIEXPORT jboolean JNICALL Java_pallomet_Pallomet_setJob(JNIEnv*, jclass, jint printer, jint job,
                                                                    jint command) {
  // Level 0 with a null block applies the command alone and leaves the job's settings unchanged.
  return bridge::toJavaBoolean(SetJobA(bridge::handleFromJava<HANDLE>(printer), static_cast<DWORD>(job), 0, nullptr,
                                       static_cast<DWORD>(command)));
}
