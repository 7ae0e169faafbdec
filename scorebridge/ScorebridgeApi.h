// Export marker of libscorebridge.so: everything else in the library stays hidden.
#pragma once

#define SCOREBRIDGE_API __attribute__((visibility("default")))
