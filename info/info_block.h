// A corner block of the information text: its configured lines, laid out in
// a region of the pane, downwards from the top (upper blocks) or upwards
// from the bottom (lower blocks), left-aligned, centred or right-aligned.
//
//   <UL>
//     <Grey_level>220</Grey_level> <Alignment>right</Alignment>
//     <Elements><1>...</1><2>...</2></Elements>
//   </UL>
//
// Besides its own lines a block may show borrowed ones: the lines of an
// axilla block placed in its corner (after its own).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

class Application;
class Im_info_overlay;
class Image_display;
class Image_pipeline;
class Image_view;
class Info_element;
class Tagparse;

class Info_block {
 public:
  enum ALIGNMENT { LEFT = 0, CENTER = 1, RIGHT = 2 };

  Info_block(Im_info_overlay* owner, Image_view* view, Image_pipeline* pipe, Tagparse* section,
             int top);
  ~Info_block();
  Info_block(const Info_block&) = delete;
  Info_block& operator=(const Info_block&) = delete;

  // Lays the lines out in the region (x, y, width, height) and returns the
  // height they take. A full pass draws the static lines retained and keeps
  // room for the dynamic ones; a dynamic-only pass draws just the dynamic
  // lines, immediately. With `measure_only` nothing is drawn.
  int set(Image_display* surface, int x, int y, int width, int height, int dynamic_only,
          int measure_only);
  // The height the lines take, without drawing.
  int get_height(Image_display* surface, int x, int y, int width, int height);

  void flip_lr_alignment();
  void flip_ud_alignment();
  // Shows the other block's own lines after this block's lines.
  void update_dynamic_elements(const Info_block* other);
  void clear_dynamic_elements();

  // The level up to which lines are shown.
  int get_display_level() const;
  // The block's grey, else the overlay's colour.
  std::string get_color() const;
  Application* get_application() const;
  int is_top() const { return top_m; }
  ALIGNMENT get_alignment() const { return alignment_m; }
  const std::vector<std::unique_ptr<Info_element>>& elements() const { return elements_m; }

 private:
  // Lays out one list of lines, continuing the running edge.
  void internal_set(const std::vector<Info_element*>& list, Image_display* surface, int width,
                    int height, bool dynamic_only, bool measure_only, std::optional<int>& edge);

  Im_info_overlay* owner_m;
  Image_view* view_m;
  Image_pipeline* pipe_m;
  std::optional<std::string> grey_m;
  ALIGNMENT alignment_m = LEFT;
  int top_m;
  std::vector<std::unique_ptr<Info_element>> elements_m;
  std::vector<Info_element*> borrowed_m;
};
