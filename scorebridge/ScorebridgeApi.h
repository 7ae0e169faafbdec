// Export marker of libscorebridge.so: everything else in the library stays hidden.
#pragma once

#define SCOREBRIDGE_API __attribute__((visibility("default")))
/// Marks a private member of an exported class that stays out of the interface.
#define SCOREBRIDGE_LOCAL __attribute__((visibility("hidden")))
