// Speaking to the rankings service (HTTP through libcurl): a lap sent in
// signed with the player's key, and its boards and ghosts fetched.
#pragma once

#include "net/lap_submission.h"

#include <string>

struct HttpAnswer {
    long status = 0;   // the HTTP status; 0 when the service could not be reached
    std::string body;  // at most the limit asked for
    std::string error; // why it could not be reached
};

// GETs a URL (at most `limit` bytes of answer, `timeout` seconds).
HttpAnswer http_get(const std::string &url, size_t limit, double timeout);

// Sends a ride's demo to a service ("http://host:port") as the player's lap
// (server "offline" for a lap ridden alone).
HttpAnswer rankings_send_lap(const std::string &service, const std::string &demo, const std::string &name,
                             const std::string &server, const PlayerKey &key, double timeout);
