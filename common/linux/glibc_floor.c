// Lets a host library load on glibc 2.28 and later although the C++ runtime
// and unwinder that it carries were built against a newer glibc. Each symbol
// here is one that those archives take from a newer glibc; the definitions are
// hidden, so they answer this library's own references only and are never
// exported. cmake/check-glibc-floor proves the result on every build.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#define HIDDEN __attribute__((visibility("hidden")))

#if defined(__x86_64__)
#define FIRST_GLIBC "GLIBC_2.2.5"
#elif defined(__i386__)
#define FIRST_GLIBC "GLIBC_2.0"
#else
#error "the host libraries are built for x86-64 and x86 only"
#endif

// glibc 2.32. Zero says "threads may exist", so reference counts stay atomic:
// always right, only a little slower where the process has one thread.
HIDDEN char __libc_single_threaded = 0;

// glibc 2.34 moved these from libpthread into libc under a new version; the
// first ones are still there, in libpthread before 2.34 (a needed library of
// ours) and in libc after. The unwinder takes them for its one-time set-up.
int first_pthread_once(pthread_once_t *once, void (*init)(void));
int first_pthread_key_create(pthread_key_t *key, void (*destroy)(void *));
__asm__(".symver first_pthread_once, pthread_once@" FIRST_GLIBC);
__asm__(".symver first_pthread_key_create, __pthread_key_create@" FIRST_GLIBC);

HIDDEN int pthread_once(pthread_once_t *once, void (*init)(void)) {
  return first_pthread_once(once, init);
}

HIDDEN int __pthread_key_create(pthread_key_t *key, void (*destroy)(void *)) {
  return first_pthread_key_create(key, destroy);
}

// glibc 2.36; reached only through std::random_device, which nothing of ours
// makes. The kernel's call, since glibc's getentropy is 2.25; aborts where
// entropy fails, as glibc's own does.
HIDDEN uint32_t arc4random(void) {
  uint32_t value;
  if (syscall(SYS_getrandom, &value, sizeof value, 0) != (long)sizeof value) {
    abort();
  }
  return value;
}

// glibc 2.35: how the unwinder finds the frame tables of the code that threw.
// The same answer from the program headers, as the unwinder itself finds it
// on an older glibc.
struct object_search {
  uintptr_t address;
  struct dl_find_object *result;
};

static int find_in(struct dl_phdr_info *info, size_t size, void *data) {
  (void)size;
  struct object_search *search = data;
  uintptr_t start = UINTPTR_MAX, end = 0;
  const ElfW(Phdr) *frames = NULL, *dynamic = NULL;
  int inside = 0;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) *header = &info->dlpi_phdr[i];
    if (header->p_type == PT_LOAD) {
      uintptr_t from = info->dlpi_addr + header->p_vaddr, to = from + header->p_memsz;
      inside |= search->address >= from && search->address < to;
      start = from < start ? from : start;
      end = to > end ? to : end;
    } else if (header->p_type == PT_GNU_EH_FRAME) {
      frames = header;
    } else if (header->p_type == PT_DYNAMIC) {
      dynamic = header;
    }
  }
  if (!inside) {
    return 0;
  }
  *search->result = (struct dl_find_object){0};
  search->result->dlfo_map_start = (void *)start;
  search->result->dlfo_map_end = (void *)end;
  if (frames != NULL) {
    search->result->dlfo_eh_frame = (void *)(info->dlpi_addr + frames->p_vaddr);
  }
#if DLFO_STRUCT_HAS_EH_DBASE
  // x86's data base is the GOT; glibc has relocated the dynamic section in place.
  if (dynamic != NULL) {
    for (const ElfW(Dyn) *entry = (const ElfW(Dyn) *)(info->dlpi_addr + dynamic->p_vaddr);
         entry->d_tag != DT_NULL; ++entry) {
      if (entry->d_tag == DT_PLTGOT) {
        search->result->dlfo_eh_dbase = (void *)entry->d_un.d_ptr;
        break;
      }
    }
  }
#else
  (void)dynamic;
#endif
  return 1;
}

HIDDEN int _dl_find_object(void *address, struct dl_find_object *result) {
  struct object_search search = {(uintptr_t)address, result};
  return dl_iterate_phdr(find_in, &search) ? 0 : -1;
}
