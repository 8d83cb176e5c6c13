// The two search-result programs: the rows the controller holds, as JSON.
#pragma once

#include <cstddef>

struct cJSON;

// Adds one row's members to object.
typedef void (*SearchRowPrinter)(cJSON *object, const unsigned char *row);

// Asks for the results and prints "result" "0" and "data" with one object per whole 136-byte row.
void runSearchResults(SearchRowPrinter printRow);
