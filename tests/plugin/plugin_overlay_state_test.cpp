// The plug-in overlay's stored record: its keys, when the picture is
// encoded again, the plug-in's text kept whole, and what a restore shows
// with and without the plug-in, damaged pictures included.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/pipe_overlay.h"
#include "host/tagparse.h"
#include "plugin/picture_storage.h"
#include "tests/plugin/plugin_test_host.h"
#include "tests/support/log_capture.h"

namespace {

class Plugin_overlay_state : public Plugin_overlay_test {
 protected:
  Plugin_overlay_state() { host.store.add_record(0, 1); }

  // The record the host keeps after asking the overlay to store itself.
  const Pipe_overlay& save() {
    static_cast<QK_Overlay&>(*overlay).save_state();
    return host.store.records_m.at({0, 1});
  }
  std::string stored(const char* key) {
    const char* value = host.store.records_m.at({0, 1}).get_value(key);
    return value != nullptr ? value : "(absent)";
  }
  // The plug-in commits a picture with `lines` lines.
  void commit_picture(int lines) {
    HDC dc = nullptr;
    ASSERT_EQ(pane.made->container->CreateMetafile(&dc), S_OK);
    for (int i = 0; i < lines; ++i) {
      dc->MoveTo(0, i);
      dc->LineTo(50, i);
    }
    ASSERT_EQ(pane.made->container->CommitMetafile(dc), S_OK);
  }
  // A new overlay made from the stored record, as the host restores it.
  void restore_from(const Pipe_overlay& record) {
    make_overlay(nullptr);
    Pipe_overlay copy = record;
    copy.set_id(1);
    overlay->restore_state_ex(&copy);
    layout();
  }
};

TEST_F(Plugin_overlay_state, TheRecordHoldsTheKeysInTheirOrder) {
  create_plugin();
  pane.made->state = "x=12;y=34";
  const Pipe_overlay& record = save();
  std::vector<std::string> keys;
  for (const auto& [key, value] : record.entries()) keys.push_back(key);
  const std::vector<std::string> expected{"type", "guid", "mid", "bin", "len", "emf", "archived"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(stored("type"), "overlay_plugin_restore");
  EXPECT_EQ(stored("guid"), "{5E1F0C3A-0000-4000-8000-00000000C0DE}");
  EXPECT_EQ(stored("mid"), "7");
  EXPECT_EQ(stored("bin"), Tagparse::make_tp_secure_s("x=12;y=34"));
  // No picture was encoded yet.
  EXPECT_EQ(stored("len"), "0");
  EXPECT_EQ(stored("emf"), "");
}

TEST_F(Plugin_overlay_state, ANewPictureIsStoredEvenWhenTheStateTextStaysTheSame) {
  create_plugin();
  pane.made->state = "same";
  commit_picture(1);
  save();
  const std::string first = stored("emf");
  ASSERT_FALSE(first.empty());
  std::vector<std::uint8_t> bits;
  std::string why;
  ASSERT_TRUE(decode_picture(first, std::stoi(stored("len")), bits, why)) << why;
  EXPECT_EQ(bits, overlay->get_picture_bits());

  commit_picture(30);
  save();
  EXPECT_NE(stored("emf"), first) << "the stored picture went stale";
  ASSERT_TRUE(decode_picture(stored("emf"), std::stoi(stored("len")), bits, why)) << why;
  EXPECT_EQ(bits, overlay->get_picture_bits());
  // Saved again unchanged: the same text, without encoding again.
  const std::string second = stored("emf");
  save();
  EXPECT_EQ(stored("emf"), second);
}

TEST_F(Plugin_overlay_state, ThePluginsTextIsKeptWholeAndGivenBackOnRestore) {
  create_plugin();
  // UTF-8 beyond any 8-bit code page, with the record's own delimiters.
  const std::string text =
      "Gr\xC3\xB6\xC3\x9F"
      "e <b>\n\xE2\x82\xAC \xF0\x9F\x98\x80";
  pane.made->state = text;
  const Pipe_overlay record = save();
  EXPECT_EQ(Tagparse::restore_tp_secure_s(stored("bin")), text);

  // A plug-in that fails to give its text leaves the stored one as it was.
  pane.made->result = E_FAIL;
  Log_capture log;
  save();
  EXPECT_EQ(Tagparse::restore_tp_secure_s(stored("bin")), text);

  restore_from(record);
  ASSERT_NE(pane.made, nullptr);
  ASSERT_FALSE(pane.events.empty());
  EXPECT_EQ(pane.made->state, text);
  EXPECT_TRUE(std::find(pane.made->calls.begin(), pane.made->calls.end(), "put_State " + text) !=
              pane.made->calls.end());
  EXPECT_TRUE(std::find(pane.made->calls.begin(), pane.made->calls.end(), "Draw") !=
              pane.made->calls.end())
      << "the plug-in draws itself";
}

TEST_F(Plugin_overlay_state, WithoutThePluginTheStoredPictureIsShownOverTheImage) {
  create_plugin();
  commit_picture(3);
  const Pipe_overlay record = save();
  const std::vector<std::uint8_t> picture = overlay->get_picture_bits();

  pane.has_context = false;
  pane.made = nullptr;
  surface.metafiles.clear();
  restore_from(record);
  EXPECT_EQ(overlay->get_overlay_plugin_if(), nullptr);
  EXPECT_EQ(overlay->get_picture_bits(), picture);
  ASSERT_FALSE(surface.metafiles.empty());
  const Enh_metafile& shown = surface.metafiles.back();
  ASSERT_EQ(shown.placed.size(), 1U);
  EXPECT_EQ(shown.placed[0].picture->bits, picture);
  // Over the whole image, through the view's mapping of image pixels.
  EXPECT_EQ(shown.placed[0].dest.right, pipe.image.width);
  EXPECT_EQ(shown.placed[0].dest.bottom, pipe.image.height);
  EXPECT_FLOAT_EQ(shown.placed[0].world.eM11, 2.0F);
  EXPECT_FLOAT_EQ(shown.placed[0].world.eDx, static_cast<float>(vx));
  // Complete, and stored again as it was.
  host.store.add_record(0, 1);
  save();
  EXPECT_EQ(stored("emf"), record.get_value("emf"));
  EXPECT_EQ(stored("len"), record.get_value("len"));
}

TEST_F(Plugin_overlay_state, ADamagedPictureIsLoggedAndShowsNothingAndIsKeptAsStored) {
  create_plugin();
  commit_picture(3);
  const Pipe_overlay good = save();
  const std::string emf = good.get_value("emf");
  const std::string len = good.get_value("len");
  // A whole zlib stream of bytes that are no metafile.
  const Stored_picture not_emf = encode_picture(std::vector<std::uint8_t>(500, 7));
  const struct {
    const char* name;
    std::string emf;
    std::string len;
    const char* message;
  } cases[] = {
      {"negative length", emf, "-5", "The stored picture is damaged: the stored length -5"},
      {"huge length", emf, "2147483647", "The stored picture is damaged: the stored length"},
      {"length beyond what the stream holds", emf, "900000",
       "The stored picture is damaged: the stored length 900000 is more"},
      {"length that is not the stream's", emf, std::to_string(std::stoi(len) - 1),
       "The stored picture is damaged: the compressed picture does not inflate"},
      {"damaged text", "@@" + emf.substr(7), len,
       "The stored picture is damaged: the compressed picture does not inflate"},
      {"a stream of no metafile", not_emf.text, std::to_string(not_emf.length),
       "Failed to create EMF from stored bits."},
      {"compressed bytes taken for the picture", emf, "0",
       "Failed to create EMF from stored bits."},
      {"no picture", "", "0", "Failed to create EMF from stored bits."},
  };
  pane.has_context = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pipe_overlay record = good;
    record.put_value("emf", c.emf);
    record.put_value("len", c.len);
    Log_capture log;
    surface.metafiles.clear();
    restore_from(record);
    const std::vector<std::string> lines = log.texts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(c.message) != std::string::npos;
    })) << (lines.empty() ? "(no log)" : lines.back());
    EXPECT_TRUE(overlay->get_picture_bits().empty());
    for (const Enh_metafile& shown : surface.metafiles) EXPECT_TRUE(shown.placed.empty());
    // Not complete: the host leaves the stored record as it is.
    host.store.add_record(0, 1) = record;
    save();
    EXPECT_EQ(stored("emf"), c.emf);
    EXPECT_EQ(stored("len"), c.len);
  }
}

}  // namespace
