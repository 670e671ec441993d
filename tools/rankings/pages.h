// The rankings' web pages: plain HTML that works without scripts.
#pragma once

#include "store.h"

#include <string>
#include <vector>

// Every board with its record holder.
std::string tracks_page(const std::vector<TrackBoard> &boards);
// One track's board for a bike class, fastest first, each lap's ghost.
std::string board_page(const std::string &digest, const std::string &name, const std::string &bike_class,
                       const std::vector<BoardEntry> &entries);
// Text made safe inside HTML.
std::string html_escape(const std::string &text);
