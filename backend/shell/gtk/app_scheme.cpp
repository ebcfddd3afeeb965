/*
 * Answers the web view's requests for the app scheme from an in-memory bundle. Registration hands
 * WebKit a callback with the bundle pointer as its user data; each request then goes through
 * serveAsset, which finishes it exactly once, with either a not-found error or a 200 response.
 * Nothing here owns the bundle, and its bytes are streamed from where they lie.
 */
#include "shell/gtk/app_scheme.hpp"

#include <string>

#include "shell/gtk/gobject_ptr.hpp"
#include "shell/navigation.hpp"

namespace quorvalix {

namespace {

void serveAsset(WebKitURISchemeRequest* request, const AssetBundle* assets) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  // The whole URI is judged before the path is looked up, so a known path under another host is
  // still not found. A null path becomes "", which finds the start page.
  const Asset* asset = isAppPage(uri) && assets ? assets->find(path ? path : "") : nullptr;
  if (asset == nullptr) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    // WebKit keeps its own copy of the error, so this one is freed here.
    g_error_free(error);
    return;
  }
  // The bytes live in the executable for the life of the process: no copy.
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_data(
      asset->bytes.data(), static_cast<gssize>(asset->bytes.size()), nullptr));
  // The response takes its own reference to the stream, so both pointers may drop theirs when this
  // function returns.
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(asset->bytes.size())));
  // Typed by the asset's own path, not the requested one: "/" has no extension, but "/index.html"
  // gives text/html.
  const std::string mime(mimeTypeFor(asset->path));
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // No frames of any origin: a framed page would share the message handler.
  soup_message_headers_append(headers, "Content-Security-Policy",
                              "frame-src 'none'; object-src 'none'");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void registerAppScheme(WebKitWebContext* context, const AssetBundle* assets) {
  // The const_cast only fits the bundle through the untyped user data; the callback makes it const
  // again. The null destroy notifier leaves ownership with the caller.
  webkit_web_context_register_uri_scheme(
      context, std::string(kAppScheme).c_str(),
      +[](WebKitURISchemeRequest* request, gpointer bundle) {
        serveAsset(request, static_cast<const AssetBundle*>(bundle));
      },
      const_cast<AssetBundle*>(assets), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
}

}  // namespace quorvalix
