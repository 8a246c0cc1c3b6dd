// The container object: its interfaces, the drawing and picture contexts,
// and the requests a plug-in makes of its image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/calibration_store.h"
#include "host/main_window.h"
#include "host/stack.h"
#include "host/view_kinds.h"
#include "plugin/emf_format.h"
#include "plugin/metafile_dc.h"
#include "plugin/plugin_overlay_container.h"
#include "plugin/setup_device_context.h"
#include "tests/plugin/plugin_test_host.h"
#include "tests/support/log_capture.h"

namespace {

// Looks for a whole line, with prefix and severity, so a text that merely contains the message
// does not match.
bool logged(const Log_capture& log, const std::string& text) {
  const std::vector<std::string> lines = log.texts();
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class Container_test : public Plugin_overlay_test {
 protected:
  // The overlay belongs to the base fixture, which is fully constructed before this initializer
  // runs.
  Container_test() : container(overlay->get_container_if()) {}
  Com_ptr<IOverlayPluginContainer> container;
  // The returned pointer carries no reference of its own: callers must not release it, and it is
  // good only as long as the container lives.
  IOverlayView* view() {
    void* v = nullptr;
    container->QueryInterface(IID_IOverlayView, &v);
    auto* view = static_cast<IOverlayView*>(v);
    view->Release();  // the container's own reference keeps it
    return view;
  }
};

TEST_F(Container_test, AnswersForItsInterfacesOnly) {
  IID other = IID_IOverlayView;
  // One flipped bit in the last byte makes an unknown identifier, which shows that the whole
  // identifier is compared.
  other.data4[7] ^= 1;
  const struct {
    const char* name;
    IID iid;
    HRESULT result;
    HRESULT error_info;
  } cases[] = {
      {"container", IID_IOverlayPluginContainer, S_OK, S_OK},
      {"view", IID_IOverlayView, S_OK, S_OK},
      {"error information", IID_ISupportErrorInfo, S_OK, S_FALSE},
      {"IUnknown", IID_IUnknown, S_OK, S_FALSE},
      {"anything else", other, E_NOINTERFACE, S_FALSE},
  };
  void* error_info = nullptr;
  ASSERT_EQ(container->QueryInterface(IID_ISupportErrorInfo, &error_info), S_OK);
  auto* support = static_cast<ISupportErrorInfo*>(error_info);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pointer starts as a non-null dummy, so a refused query has to write null itself.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(container->QueryInterface(c.iid, &out), c.result);
    if (c.result == S_OK) {
      ASSERT_NE(out, nullptr);
      static_cast<IUnknown*>(out)->Release();
    } else {
      EXPECT_EQ(out, nullptr);
    }
    // Extended error information is offered for the container and the view only. For the other
    // identifiers the answer is S_FALSE, even where the query itself succeeds.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(c.iid), c.error_info);
  }
  support->Release();
  // IUnknown is the container interface: one identity.
  void* unknown = nullptr;
  container->QueryInterface(IID_IUnknown, &unknown);
  EXPECT_EQ(unknown, static_cast<void*>(container.get()));
  static_cast<IUnknown*>(unknown)->Release();
  EXPECT_EQ(container->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
}

// Outside a draw call the request still succeeds, but the context is null. The rectangle is filled
// in all the same, with its right and bottom edges inclusive: a viewport starting at 5 with a
// width of 10 ends at 14.
TEST_F(Container_test, TheDrawingContextExistsOnlyDuringACall) {
  HDC dc = reinterpret_cast<HDC>(1);
  long l = 0;
  long t = 0;
  long r = 0;
  long b = 0;
  ASSERT_EQ(view()->GetDeviceContext(&dc, &l, &t, &r, &b), S_OK);
  EXPECT_EQ(dc, nullptr);
  EXPECT_EQ(l, vx);
  EXPECT_EQ(t, vy);
  EXPECT_EQ(r, vx + vw - 1);
  EXPECT_EQ(b, vy + vh - 1);
  // A single null among the output pointers is enough for E_POINTER.
  EXPECT_EQ(view()->GetDeviceContext(&dc, &l, nullptr, &r, &b), E_POINTER);
}

TEST_F(Container_test, APictureIsRecordedInImagePixelsBesideTheDrawing) {
  create_plugin();
  Fake_plugin* plugin = pane.made;
  // Starts as S_OK, so the check after layout fails if the callback did not run or left early
  // through one of its assertions.
  HRESULT committed_drawing_dc = S_OK;
  // Runs inside layout, when a drawing context exists. The picture is opened, filled and committed
  // in the middle of the drawing, and the drawing goes on afterwards, so the two recordings must
  // not mix.
  plugin->on_draw = [&](IOverlayView*, HDC drawing) {
    HDC picture = nullptr;
    ASSERT_EQ(container->CreateMetafile(&picture), S_OK);
    ASSERT_NE(picture, drawing);
    picture->MoveTo(0, 0);
    picture->LineTo(10, 10);
    picture->LineTo(20, 0);
    ASSERT_EQ(container->CommitMetafile(picture), S_OK);
    // A commit uses up the handle, so the same handle is refused the second time.
    EXPECT_EQ(container->CommitMetafile(picture), E_INVALIDARG) << "committed twice";
    // The drawing context did not come from CreateMetafile and cannot be committed. It has to stay
    // usable after the refusal, as the line drawn next shows.
    committed_drawing_dc = container->CommitMetafile(drawing);
    drawing->MoveTo(1, 1);
    drawing->LineTo(2, 2);
  };
  // Drops what creating the plug-in left on the surface, so that the count of one below belongs to
  // this layout.
  surface.metafiles.clear();
  Log_capture log;
  layout();
  EXPECT_EQ(committed_drawing_dc, E_INVALIDARG);
  // The drawing reached the surface unchanged, without the picture's lines.
  ASSERT_EQ(surface.metafiles.size(), 1U);
  const std::vector<std::uint32_t> drawn = record_types(surface.metafiles[0]);
  // Each LineTo leaves one record of type 54. The drawing has one and the picture two, so a count
  // of three here would mean that the recordings were mixed.
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), 54U), 1);
  // The picture covers the image, in image pixels, with no world transform.
  const std::vector<std::uint8_t>& bits = overlay->get_picture_bits();
  Emf_header header;
  std::string why;
  ASSERT_TRUE(read_emf_header(bits.data(), bits.size(), header, why)) << why;
  // The expected frame is that of 200 by 100 image pixels on the reference device, independent of
  // where the viewport lies.
  const RECT expected = frame_of_pixels(reference_dc(), 0, 0, 200, 100);
  EXPECT_EQ(header.frame.right, expected.right);
  EXPECT_EQ(header.frame.bottom, expected.bottom);
  const std::vector<std::uint32_t> recorded = record_types(Enh_metafile{bits, {}});
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), 54U), 2);
  EXPECT_EQ(std::count(recorded.begin(), recorded.end(), 35U), 0) << "no SETWORLDTRANSFORM";
}

TEST_F(Container_test, PictureRequestsThatCannotBeMetAreRefusedWithTheirMessages) {
  Log_capture log;
  EXPECT_EQ(container->CreateMetafile(nullptr), E_POINTER);
  EXPECT_TRUE(logged(log,
                     "Plugin_overlay_container::CreateMetafile - ERROR - Supplied metafile "
                     "handle pointer is NULL."));
  EXPECT_EQ(container->CommitMetafile(nullptr), E_INVALIDARG);
  EXPECT_TRUE(logged(log,
                     "Plugin_overlay_container::CommitMetafile - ERROR - Supplied metafile "
                     "handle is NULL."));
  // Each case takes away one of the three things a picture needs and leaves the other two, so the
  // message must name the one that is missing.
  const struct {
    const char* name;
    bool surface;
    bool image;
    bool dc;
    const char* message;
  } cases[] = {
      {"no surface", false, true, true,
       "Plugin_overlay::create_metafile_dc - ERROR - Failed to get image display."},
      {"no image", true, false, true,
       "Plugin_overlay::create_metafile_dc - ERROR - Failed to get image from pipe."},
      {"no device context", true, true, false,
       "Plugin_overlay::create_metafile_dc - ERROR - Failed to get device context for "
       "reference."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pipe.has_image = c.image;
    surface.has_dc = c.dc;
    overlay->set(c.surface ? &surface : nullptr, vx, vy, vw, vh);
    // Comes after set, so messages from the new layout cannot be taken for those of the request.
    log.clear();
    HDC dc = reinterpret_cast<HDC>(1);
    EXPECT_EQ(container->CreateMetafile(&dc), E_FAIL);
    EXPECT_EQ(dc, nullptr);
    // The overlay logs the cause and the container then adds its own line, so both are expected
    // for one failed request.
    EXPECT_TRUE(logged(log, c.message));
    EXPECT_TRUE(logged(
        log, "Plugin_overlay_container::CreateMetafile - ERROR - Failed to create metafile DC."));
  }
}

TEST_F(Container_test, RepaintRequestsDrawNowWhenActiveAndLaterOtherwise) {
  create_plugin();
  // Creating the plug-in has already called it, so the list is emptied to leave just the calls
  // caused by the request.
  pane.made->calls.clear();
  host.view.updates_m.clear();
  overlay->set_picked();
  // Taken after picking, so a refresh caused by the picking itself is not counted.
  const int refreshes = surface.refresh_count();
  // On an active overlay the request draws before it returns: one refresh, one Draw and nothing
  // left with the view for later.
  EXPECT_EQ(container->Invalidate(), S_OK);
  EXPECT_EQ(surface.refresh_count(), refreshes + 1);
  EXPECT_EQ(pane.made->calls, std::vector<std::string>{"Draw"});
  EXPECT_TRUE(host.view.updates_m.empty());

  overlay->deactivate();
  pane.made->calls.clear();
  // The rectangle lies partly outside the view and has unordered edges, yet it is accepted. On an
  // inactive overlay the plug-in is not called; the view merely gets an update to carry out later.
  EXPECT_EQ(container->InvalidateRect(-5, -5, 1 << 30, 0), S_OK);
  EXPECT_TRUE(pane.made->calls.empty());
  EXPECT_FALSE(host.view.updates_m.empty());
}

TEST_F(Container_test, TheLookupTableComesWithItsLowerBoundAndWithinItsBytes) {
  std::unique_ptr<Byte_array> table;
  // Having no table is not an error: the result is S_OK with a null array.
  EXPECT_EQ(view()->GetLookupTable(&table), S_OK);
  EXPECT_EQ(table, nullptr) << "no table";

  pipe.has_table = true;
  pipe.table = {10, 20, 30, 40};
  // The number of entries is end minus first, and they are taken from the start of the bytes. With
  // first 2 and end 5, three entries are copied into five elements and the last two stay 0. With
  // first -2 and end 2, there are four elements. Five entries from four bytes are refused, as is a
  // range that is empty or reversed.
  const struct {
    const char* name;
    long first;
    long end;
    HRESULT result;
    std::vector<unsigned char> elements;
  } cases[] = {
      {"from 0: exactly the table", 0, 4, S_OK, {10, 20, 30, 40}},
      {"from 2: the last two stay 0", 2, 5, S_OK, {10, 20, 30, 0, 0}},
      {"more entries than bytes", 0, 5, E_FAIL, {}},
      {"signed values: every entry", -2, 2, S_OK, {10, 20, 30, 40}},
      {"an end before the first", 3, 2, E_FAIL, {}},
      {"no entries", 2, 2, E_FAIL, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pipe.table_first = c.first;
    pipe.table_end = c.end;
    Log_capture log;
    // The pointer may still hold the array of the case before, so a failed request must also clear
    // it.
    EXPECT_EQ(view()->GetLookupTable(&table), c.result);
    if (c.result != S_OK) {
      EXPECT_EQ(table, nullptr);
      EXPECT_FALSE(log.texts().empty());
      continue;
    }
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->lower_bound, c.first);
    EXPECT_EQ(table->elements, c.elements);
  }
  Log_capture log;
  EXPECT_EQ(view()->GetLookupTable(nullptr), E_POINTER);
  EXPECT_TRUE(logged(log, "Plugin_overlay_container::GetLookupTable - ERROR - Invalid pointer"));
}

// Once the pipe is gone, requests of both interfaces fail with E_FAIL, and the logged line names
// the method that was called.
TEST_F(Container_test, ImageRequestsWithoutAnImageFailWithTheirMessage) {
  overlay->set_pipe(nullptr);
  const struct {
    const char* name;
    std::function<HRESULT()> request;
    const char* message;
  } cases[] = {
      {"window", [&] { return container->SetGrayscaleWindow(1.0, 1.0); },
       "Plugin_overlay_container::SetGrayscaleWindow - ERROR - Failed to get image pipe."},
      {"viewport", [&] { return container->SetViewport(1, 1, 1.0); },
       "Plugin_overlay_container::SetViewport - ERROR - Failed to get image pipe."},
      {"lookup table",
       [&] {
         std::unique_ptr<Byte_array> t;
         return view()->GetLookupTable(&t);
       },
       "Plugin_overlay_container::GetLookupTable - ERROR - Failed to get image pipe."},
      {"base image",
       [&] {
         IUnknown* image = nullptr;
         return container->get_BaseImage(&image);
       },
       "Plugin_overlay_container::get_BaseImage - ERROR - Failed to get image pipe."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh log for each case keeps an earlier message from satisfying a later check.
    Log_capture log;
    EXPECT_EQ(c.request(), E_FAIL);
    EXPECT_TRUE(logged(log, c.message)) << (log.texts().empty() ? "" : log.texts().back());
  }
}

// The image library's objects behind a pyramid.
class Counted_image : public IUnknown {
 public:
  HRESULT QueryInterface(const IID& iid, void** out) override {
    *out = nullptr;
    // Switching answers off simulates an object that does not even give its IUnknown, with no
    // reference added.
    if (!answers || !(iid == IID_IUnknown)) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  std::uint32_t AddRef() override { return ++references; }
  // The count is only recorded: the object lives on the test's stack, so reaching zero deletes
  // nothing.
  std::uint32_t Release() override { return --references; }
  std::uint32_t references = 1;
  bool answers = true;
};

class Fake_api : public IPyramid_api {
 public:
  // Follows the COM rule that a returned pointer carries a reference which the caller must
  // release. The failing path adds none.
  HRESULT get_base_image(IUnknown** out) override {
    *out = nullptr;
    if (FAILED(result)) return result;
    image->AddRef();
    *out = image;
    return S_OK;
  }
  Counted_image* image = nullptr;
  HRESULT result = S_OK;
};

class Fake_pyramid : public Pyramid {
 public:
  IPyramid_api* get_api() const override { return api; }
  // Null stands for a pyramid that has no API to offer.
  IPyramid_api* api = nullptr;
};

TEST_F(Container_test, TheBaseImageComesFromThePyramidWithOneReference) {
  Counted_image image;
  Fake_api api;
  api.image = &image;
  Fake_pyramid pyramid;
  IImage_provider not_a_pyramid;
  // The cases build on one another and must stay in this order: each arrange step changes one link
  // and leaves the earlier ones in place, until the last case has a complete chain. HRESULT values
  // appear in the messages as signed decimals, so E_NOINTERFACE, 0x80004002, reads -2147467262.
  const struct {
    const char* name;
    std::function<void()> arrange;
    HRESULT result;
    const char* message;
  } cases[] = {
      {"no pyramid", [&] { pipe.provider = &not_a_pyramid; }, E_FAIL,
       "Plugin_overlay_container::get_BaseImage - ERROR - Failed to get image pyramid."},
      {"no API", [&] { pipe.provider = &pyramid; }, E_FAIL,
       "Plugin_overlay_container::get_BaseImage - ERROR - Failed to get the pyramid API."},
      {"the API fails",
       [&] {
         pyramid.api = &api;
         api.result = E_OUTOFMEMORY;
       },
       E_FAIL,
       "Plugin_overlay_container::get_BaseImage - ERROR - Failed to get the base image, HRESULT "
       "= -2147024882"},
      {"no IUnknown",
       [&] {
         api.result = S_OK;
         image.answers = false;
       },
       E_NOINTERFACE,
       "Plugin_overlay_container::get_BaseImage - ERROR - Failed to QI for IUnknown, HRESULT = "
       "-2147467262"},
      {"the base image", [&] { image.answers = true; }, S_OK, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    Log_capture log;
    IUnknown* out = reinterpret_cast<IUnknown*>(&log);
    EXPECT_EQ(container->get_BaseImage(&out), c.result);
    if (c.message != nullptr) {
      EXPECT_EQ(out, nullptr);
      EXPECT_TRUE(logged(log, c.message)) << (log.texts().empty() ? "" : log.texts().back());
      // When the query for IUnknown fails, the API has already added a reference. It must be given
      // back, bringing the count from 2 to 1.
      EXPECT_EQ(image.references, 1U) << "no reference left behind";
    } else {
      EXPECT_EQ(out, &image);
      // One reference is the test's own and the other is the caller's; the one the API handed out
      // must not remain on top of them.
      EXPECT_EQ(image.references, 2U) << "one for the caller";
      out->Release();
    }
  }
}

// A view with a calibration store.
class Calibrating_view : public Test_view, public Image_view_container {
 public:
  // The view serves as its own container. The getters are const but return non-const pointers,
  // hence the casts here and for the store.
  Image_view_container* get_container() const override {
    return const_cast<Calibrating_view*>(this);
  }
  Calibration_store* get_calibration_store(const Image_view*) const override {
    return const_cast<Store*>(&store);
  }
  int allow_manual_calibration() const override { return allowed; }

  class Store : public Calibration_store {
   public:
    void set_calibration(double a, double b) override {
      x = a;
      y = b;
    }
    double x = 0.0;
    double y = 0.0;
  } store;
  int allowed = 1;
};

TEST(Container_requests, ManualCalibrationReachesTheViewsStoreWhenAllowed) {
  Test_host host;
  Calibrating_view view;
  // This view replaces the one in the host, so application, pipe and store are connected by hand
  // before the overlay is made from it.
  view.app_m = &host.app;
  view.pipe_m = &host.pipe;
  view.store_m = &host.store;
  Fake_pane pane;
  Plugin_overlay overlay(&view, nullptr, &pane, nullptr);
  overlay.set_pipe(&host.pipe);
  const Com_ptr<IOverlayPluginContainer> container = overlay.get_container_if();

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Valid spacings that are not allowed give E_FAIL, while a zero, negative or NaN spacing gives
  // E_INVALIDARG. NaN needs a case of its own because comparisons such as a <= 0 are false for it.
  const struct {
    const char* name;
    int allowed;
    double a;
    double b;
    HRESULT result;
  } cases[] = {
      {"allowed", 1, 0.1, 0.12, S_OK},           {"not allowed", 0, 0.2, 0.2, E_FAIL},
      {"no spacing", 1, 0.0, 0.1, E_INVALIDARG}, {"a negative spacing", 1, 0.1, -0.1, E_INVALIDARG},
      {"no number", 1, nan, 0.1, E_INVALIDARG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.allowed = c.allowed;
    // Cleared before each case, so that the values from the allowed case cannot linger. A refused
    // call must leave both at 0, even when just one of the two spacings is bad.
    view.store.x = view.store.y = 0.0;
    Log_capture log;
    EXPECT_EQ(container->SetManualCalibration(c.a, c.b), c.result);
    EXPECT_EQ(view.store.x, c.result == S_OK ? c.a : 0.0);
    EXPECT_EQ(view.store.y, c.result == S_OK ? c.b : 0.0);
  }
}

// A view with a window of its own.
class Window_view : public NT_Image_view, public View_window {
 public:
  // The view is its own window, so the handle below can be traced to this object without a real
  // window.
  View_window* get_window() const override { return const_cast<Window_view*>(this); }
  std::uint32_t get_handle() const override { return 0xC0FFEE; }
};

TEST(Container_requests, AViewWithAWindowGivesItsHandle) {
  Window_view view;
  Plugin_overlay overlay(&view, nullptr, nullptr, nullptr);
  std::uint32_t window = 0;
  EXPECT_EQ(overlay.get_container_if()->get_ContainerWindow(&window), S_OK);
  EXPECT_EQ(window, 0xC0FFEEu);
}

TEST(Container_requests, AViewWithoutAWindowGivesNone) {
  Test_host host;
  Plugin_overlay overlay(&host.view, nullptr, nullptr, nullptr);
  const Com_ptr<IOverlayPluginContainer> container = overlay.get_container_if();
  Log_capture log;
  // Starts at 5 to show that the failing request writes 0 rather than leaving the caller's value.
  std::uint32_t window = 5;
  EXPECT_EQ(container->get_ContainerWindow(&window), E_FAIL);
  EXPECT_EQ(window, 0u);
  EXPECT_TRUE(logged(log,
                     "Plugin_overlay_container::get_ContainerWindow - ERROR - Failed to get "
                     "image view"));
  EXPECT_EQ(container->get_ContainerWindow(nullptr), E_POINTER);
  // Starts as true, so the expected false must really be written. The flag follows the overlay:
  // after set_picked the same request gives true.
  VARIANT_BOOL picked = VARIANT_TRUE;
  EXPECT_EQ(container->get_Picked(&picked), S_OK);
  EXPECT_EQ(picked, VARIANT_FALSE);
  overlay.set_picked();
  EXPECT_EQ(container->get_Picked(&picked), S_OK);
  EXPECT_EQ(picked, VARIANT_TRUE);
}

}  // namespace
