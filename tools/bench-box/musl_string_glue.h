/* Included before each of musl's string sources when they are built apart from musl
 * (guest-tools.sh): musl's internal names they call and its alias macro. */
#include <stddef.h>
#define weak_alias(old, new) extern __typeof(old) new __attribute__((__weak__, __alias__(#old)))
char* __strchrnul(const char*, int);
char* __stpcpy(char* __restrict, const char* __restrict);
char* __stpncpy(char* __restrict, const char* __restrict, size_t);
void* __memrchr(const void*, int, size_t);
