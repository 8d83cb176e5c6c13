// Fixed maps from one code to another, written as tables of pairs and read from the first row: the
// controller's small maps (connection results, camera modes, key codes) are all of this kind.
#pragma once

struct CodePair {
    int from;
    int to;
};

// The value of the first row whose `from` is code; otherwise when no row has it.
template <int N> int lookupCodePair(const CodePair (&rows)[N], int code, int otherwise)
{
    for (const CodePair &row : rows) {
        if (row.from == code) {
            return row.to;
        }
    }
    return otherwise;
}
