// HTTP requests to the rankings service through libcurl.
#include "net/rankings_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace
{

// Makes one blocking HTTP request per call and returns its outcome as an HttpAnswer. Both public
// calls create a curl handle of their own, freed on return, and end in `perform`, which sets the
// shared options and runs the transfer. A lap is signed first, and its headers and POST body are
// put on the handle before that. libcurl passes the answer to `take` piece by piece, and a Sink
// carries the target string and its limit there.
struct Sink {
    std::string *body;
    size_t limit;
};

// Returning fewer bytes than offered makes libcurl fail the transfer, so an oversized answer ends
// with status 0 and an error, while `body` keeps the pieces already appended.
size_t take(char *data, size_t size, size_t count, void *context)
{
    Sink *s = static_cast<Sink *>(context);
    size_t n = size * count;
    if (s->body->size() + n > s->limit)
        return 0; // more than was asked for: the transfer stops
    s->body->append(data, n);
    return n;
}

void curl_start()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpAnswer perform(CURL *curl, const std::string &url, size_t limit, double timeout)
{
    HttpAnswer a;
    Sink sink = {&a.body, limit};
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, take);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // 1.5 becomes 1500 ms; anything under a millisecond truncates to 0, which libcurl takes as no
    // time limit.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, (long)(timeout * 1000));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "rutvale/" RUTVALE_VERSION);
    CURLcode done = curl_easy_perform(curl);
    // An HTTP error such as 404 still counts as CURLE_OK here, so callers must look at `status`
    // too.
    if (done != CURLE_OK) {
        a.error = error[0] ? error : curl_easy_strerror(done);
        a.status = 0;
        return a;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &a.status);
    return a;
}

std::string escaped(CURL *curl, const std::string &text)
{
    char *e = curl_easy_escape(curl, text.data(), (int)text.size());
    std::string out = e ? e : "";
    curl_free(e);
    return out;
}

} // namespace

HttpAnswer http_get(const std::string &url, size_t limit, double timeout)
{
    curl_start();
    std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return HttpAnswer{0, "", "can't start an HTTP request"};
    return perform(curl.get(), url, limit, timeout);
}

HttpAnswer rankings_send_lap(const std::string &service, const std::string &demo, const std::string &name,
                             const std::string &server, const PlayerKey &key, double timeout)
{
    curl_start();
    std::unique_ptr<CURL, void (*)(CURL *)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return HttpAnswer{0, "", "can't start an HTTP request"};
    uint8_t signature[LAP_SIGNATURE_BYTES];
    lap_sign(key, demo, name, server, signature);
    std::string url = service + "/api/laps?name=" + escaped(curl.get(), name) +
                      "&server=" + escaped(curl.get(), server) + "&key=" + hex_text(key.public_key, PLAYER_KEY_BYTES) +
                      "&signature=" + hex_text(signature, LAP_SIGNATURE_BYTES) + "&version=" RUTVALE_VERSION;
    curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/octet-stream");
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    // libcurl keeps only the pointer, so `demo` must outlive the transfer; the explicit size lets
    // it hold zero bytes.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, demo.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)demo.size());
    HttpAnswer a = perform(curl.get(), url, 1 << 16, timeout);
    // The handle refers to this list during the transfer, so it is freed only afterwards.
    curl_slist_free_all(headers);
    return a;
}
