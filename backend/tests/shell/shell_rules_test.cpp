// The shell's rules that need no window: which addresses the view may load, how assets are typed,
// which languages the page is told about.
#include <gtest/gtest.h>

#include <map>

#include "shell/acceleration.hpp"
#include "shell/asset_bundle.hpp"
#include "shell/languages.hpp"
#include "shell/navigation.hpp"
#include "shell/page_call.hpp"

namespace quorvalix {
namespace {

// Each test hands literals to one function, or to a small bundle it builds itself, and compares
// the answer, so the tests share no state and need no order. What the rules would otherwise read
// from the machine is passed in: the environment as a lookup over a map, the presence of a GPU as
// a bool. The tables set accepted forms beside near misses that must come out differently. Loop
// bodies use EXPECT, so a failing row does not hide the rows after it.
TEST(Navigation, OnlyTheAppOriginLoadsAndWebAddressesOpenOutside) {
  using V = NavigationVerdict;
  const std::pair<const char*, V> cases[] = {
      {"app://main/index.html", V::Allow},
      {"app://main/assets/index-1a2b.js", V::Allow},
      {"APP://Main/index.html", V::Allow},
      {"app://other/index.html", V::Refuse},
      {"app://main.evil/index.html", V::Refuse},
      {"app://mainx/", V::Refuse},
      {"https://github.com/quorvalix/releases", V::OpenExternally},
      {"HTTP://example.com", V::OpenExternally},
      {"mailto:team@quorvalix.net", V::OpenExternally},
      {"https:///no-host", V::Refuse},
      {"file:///etc/passwd", V::Refuse},
      {"javascript:alert(1)", V::Refuse},
      {"data:text/html,<b>x</b>", V::Refuse},
      {"about:blank", V::Refuse},
      {"steam://run/1", V::Refuse},
      {"", V::Refuse},
  };
  for (const auto& [uri, verdict] : cases) {
    EXPECT_EQ(judgeNavigation(uri), verdict) << uri;
  }
}

TEST(AssetBundle, FindsByPathWithTheStartPageAtTheRoot) {
  static const unsigned char page[] = "<!doctype html>";
  static const unsigned char script[] = "export{}";
  const AssetBundle bundle{{"/index.html", page}, {"/assets/index-1a2b.js", script}};
  EXPECT_EQ(bundle.find("/")->path, "/index.html");
  EXPECT_EQ(bundle.find("")->path, "/index.html");
  // This compares addresses, not contents: the bundle has to hand out the very array it was built
  // from. The arrays are static, so they outlive it.
  EXPECT_EQ(bundle.find("/assets/index-1a2b.js")->bytes.data(), script);
  EXPECT_EQ(bundle.find("/assets/missing.js"), nullptr);
  // Paths are not normalised before the lookup; resolving the ".." would turn this into
  // "/index.html" and find the page.
  EXPECT_EQ(bundle.find("/../index.html"), nullptr);
}

TEST(AssetBundle, TypesByExtension) {
  // Extensions match in any case. In the last row the only dot belongs to the folder's name, and
  // the file gets the generic binary type.
  const std::map<std::string, std::string> cases = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-1a2b.js", "text/javascript; charset=utf-8"},
      {"/assets/INDEX.JS", "text/javascript; charset=utf-8"},
      {"/assets/index-9f.css", "text/css; charset=utf-8"},
      {"/assets/orbitron-latin-700-normal.woff2", "font/woff2"},
      {"/assets/logo.svg", "image/svg+xml"},
      {"/assets/avatar.png", "image/png"},
      {"/assets.d/noextension", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(mimeTypeFor(path), type) << path;
}

TEST(PreferredLanguages, LanguageListFirstThenTheLocale) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    Env env;
    std::vector<std::string> languages;
  };
  // LC_ALL hides LC_MESSAGES, which hides LANG. In the second row the list gives it, fr-FR and en,
  // then "it_IT.UTF-8" loses its encoding and becomes it-IT; "it" is a different tag, so both
  // stay. In "fr::fr" the empty entry and the repeat are dropped, and C and POSIX add no language.
  const Case cases[] = {
      {{{"LANG", "fr_CA.UTF-8"}}, {"fr-CA"}},
      {{{"LANGUAGE", "it:fr_FR:en"}, {"LANG", "it_IT.UTF-8"}}, {"it", "fr-FR", "en", "it-IT"}},
      {{{"LC_ALL", "de_DE@euro"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "en_US"}}, {"de-DE"}},
      {{{"LC_MESSAGES", "fr_FR.UTF-8"}, {"LANG", "en_US.UTF-8"}}, {"fr-FR"}},
      {{{"LANG", "C.UTF-8"}}, {}},
      {{{"LANGUAGE", "fr::fr"}, {"LC_ALL", ""}, {"LANG", "POSIX"}}, {"fr"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    // The return type is spelled out because the two returns differ in type. An unset variable
    // gives nullopt, while one set to "" gives an empty string, so the rule meets both.
    auto lookup = [&c](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(preferredLanguages(lookup), c.languages);
  }
}

TEST(Acceleration, ARequestWinsOtherwiseTheMachineDecides) {
  struct Case {
    // Nothing requested and an empty request are separate inputs, yet with a GPU both end at
    // OnDemand.
    std::optional<std::string_view> requested;
    bool gpu;
    Acceleration expected;
  };
  const Case cases[] = {
      {std::nullopt, false, Acceleration::Never},  // software rasteriser only: paint in software
      {std::nullopt, true, Acceleration::OnDemand}, {"always", false, Acceleration::Always},
      {"on-demand", false, Acceleration::OnDemand}, {"never", true, Acceleration::Never},
      {"ALWAYS", false, Acceleration::Never},  // unknown texts are ignored, not guessed at
      {"", true, Acceleration::OnDemand},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseAcceleration(c.requested, c.gpu), c.expected)
        << (c.requested ? std::string(*c.requested) : "(none)") << " gpu=" << c.gpu;
  }
}

}  // namespace
}  // namespace quorvalix

namespace quorvalix {
namespace {

// Members of the wrong type used to throw out of the web view's message handler, ending the
// launcher; now such a message is dropped like any other that is not a call.
TEST(PageCallMessage, DecodesCallsAndDropsAnythingElse) {
  const auto call = decodePageCall(
      R"({"kind":"call","id":7,"service":"App","name":"SetGameOpt","args":["a","b"],"extra":1})");
  // ASSERT ends the test here, since the lines below dereference the optional.
  ASSERT_TRUE(call);
  EXPECT_EQ(call->id, 7);
  EXPECT_EQ(call->service, "App");
  EXPECT_EQ(call->name, "SetGameOpt");
  EXPECT_EQ(call->args, (Json{"a", "b"}));

  // Only kind and id are required, and the id may be negative. A missing service or name becomes
  // "", and missing args become an empty list, not null.
  const auto bare = decodePageCall(R"({"kind":"call","id":-1})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->service, "");
  EXPECT_EQ(bare->name, "");
  EXPECT_EQ(bare->args, Json::array());
  // Arguments that are not a list are the operation's to refuse.
  EXPECT_EQ(decodePageCall(R"({"kind":"call","id":1,"args":{"0":1}})")->args, (Json{{"0", 1}}));

  // The rows go from text that is not one whole JSON object, through a missing or wrong kind and
  // id, to a service or name of the wrong type. A null name is dropped although an absent one is
  // accepted. No row has odd args, because those are passed on.
  for (const char* dropped : {
           "",
           "not json",
           "[]",
           "\"call\"",
           R"({"kind":"call","id":1} trailing)",
           R"({"id":1,"service":"App"})",
           R"({"kind":"answer","id":1})",
           R"({"kind":5,"id":1})",
           R"({"kind":null,"id":1})",
           R"({"kind":"call"})",
           R"({"kind":"call","id":"1"})",
           R"({"kind":"call","id":1.5})",
           R"({"kind":"call","id":1,"service":5})",
           R"({"kind":"call","id":1,"name":["x"]})",
           R"({"kind":"call","id":1,"name":null})",
       }) {
    EXPECT_FALSE(decodePageCall(dropped)) << dropped;
  }
}

}  // namespace
}  // namespace quorvalix
