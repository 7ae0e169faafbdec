// Export marker of libnotaform.so: everything else in the library stays hidden.
#pragma once

#define NOTAFORM_API __attribute__((visibility("default")))
/// Marks a private member of an exported class that stays out of the interface.
#define NOTAFORM_LOCAL __attribute__((visibility("hidden")))
