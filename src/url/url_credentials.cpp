/*
 * Finds and removes credentials in a URL: the userinfo before the authority's last '@', and the
 * query parameters named in kCredentialParameters.
 */
#include "url/url_credentials.h"

#include <algorithm>

#include "url/url_encoding.h"

namespace okris {

std::size_t AuthorityStart(std::string_view url) {
    const auto scheme_end = url.find("://");
    // Without "://", the authority is taken to start at 0.
    return scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
}

std::size_t UserinfoEnd(std::string_view url) {
    const std::size_t start = AuthorityStart(url);
    const std::string_view rest = url.substr(start, url.find_first_of("?#", start) - start);
    const auto at = rest.rfind('@');
    return at == std::string_view::npos ? std::string_view::npos : start + at + 1;
}

std::string_view UserInfo(std::string_view url) {
    const std::size_t end = UserinfoEnd(url);
    if (end == std::string_view::npos) return {};
    const std::size_t start = AuthorityStart(url);
    return url.substr(start, end - 1 - start);
}

std::string_view UrlHost(std::string_view url) {
    const std::size_t end = UserinfoEnd(url);
    const std::size_t start = end == std::string_view::npos ? AuthorityStart(url) : end;
    const std::string_view rest = url.substr(start);
    // The host runs to the first '/', '?' or '#', so any port stays attached.
    return rest.substr(0, rest.find_first_of("/?#"));
}

bool HasCredentials(std::string_view url) {
    if (UserinfoEnd(url) != std::string_view::npos) return true;
    return std::ranges::any_of(kCredentialParameters, [&](std::string_view name) {
        return QueryParameter(url, name).has_value();
    });
}

std::string UrlWithoutCredentials(std::string_view url) {
    const std::size_t end = UserinfoEnd(url);
    std::string shown(
        url.substr(0, end == std::string_view::npos ? url.size() : AuthorityStart(url)));
    if (end != std::string_view::npos) shown.append(url.substr(end));
    return WithoutQueryParameters(shown, kCredentialParameters);
}

}  // namespace okris
