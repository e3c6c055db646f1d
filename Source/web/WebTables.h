#pragma once

#include <string>

/** Everything the page lays out and lists, as one JSON object: the parameters (IDs, names,
    ranges, defaults, choices), the rooms, the controls and their places from the editor's layout
    table, and the renderer's default block size. Read once by the page; nothing is copied there. */
std::string tablesJson();
