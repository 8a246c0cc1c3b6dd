// The configuration section that applies to the modality of an image.
//
// The window/level tool, the information text, the orientation labels and
// the scout lines all keep one section per modality below a parent section:
//
//   <Image_info>
//     <Modality_switch>[8,60,CS]<1>...</1><2>...</2></Modality_switch>
//     <CT>...</CT>
//     <default>...</default>
//   </Image_info>
//
// The switch is an attribute expression whose value names the section. When
// it has no text of its own, or its text gives no value, its children "1",
// "2", ... are tried in turn until one gives a value. Without any value the
// modality is "default"; a modality without a section of its own falls back
// to "default" too. Every caller uses this one chooser, so the fallbacks and
// their messages are the same everywhere.
#pragma once

#include <string>
#include <string_view>

class Image_pipeline;
class Tagparse;

struct Modality_section {
  // False when the parent has no "Modality_switch" (a WARNING was logged).
  bool has_switch = false;
  // The modality's text ("default" when the image gives none).
  std::string modality;
  // The section for the modality, its "default" fallback, or null when the
  // parent has neither (nothing is logged for that: callers differ).
  Tagparse* section = nullptr;
};

// Chooses the modality section below `parent` for the pipeline's image,
// logging from `where` ("Class::method"). A null parent has no switch.
Modality_section choose_modality_section(Image_pipeline* pipe, Tagparse* parent,
                                         std::string_view where);

// The direct child of `parent` named exactly `name` (the name is not read
// as a path), or null.
Tagparse* find_child_section(Tagparse* parent, std::string_view name);
