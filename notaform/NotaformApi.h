// Export marker of libnotaform.so: everything else in the library stays hidden.
#pragma once

#define NOTAFORM_API __attribute__((visibility("default")))
