#ifndef VOR_TESTS_COINRECORDS_LAYOUT_H
#define VOR_TESTS_COINRECORDS_LAYOUT_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { kCoinRecordsLayoutCount = 35 };

/* Fills kCoinRecordsLayoutCount sizes, offsets and enumeration values, as seen by C. */
void vorCoinRecordsLayoutC(size_t* values);

#ifdef __cplusplus
}
#endif

#endif
