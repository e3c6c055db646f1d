#pragma once

#include <string>

/** Everything the page lays out and lists, as one JSON object: the parameters (IDs, names,
    ranges, defaults, choices), the rooms, the controls and their places from the editor's layout
    table, the renderer's default block size, and the limits of the input the reverb takes (the
    loudest sample, the lowest and highest rates). Read once by the page; nothing is copied there. */
std::string tablesJson();
