// Systems of a page: grouping of the staves into systems, indentation and measure numbering.
//
// Public functions: DoAnalyseSystemes.
#pragma once

/// Groups the staves of the current page into systems. \return false when it could not be done.
bool DoAnalyseSystemes();
