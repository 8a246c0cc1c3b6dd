// The reference host's model attributes: it keeps no worklist or study
// model, so the registered model attribute names are answered from the
// image's own DICOM data set (patient, study, series and institution
// attributes). One object serves as the pipeline's container, its entry and
// its image's attribute source, since the viewer has one image per pipeline.
#pragma once

#include "host/model_attributes.h"

class Image;
class Image_pipeline;

class Model_attribute_source : public IImage_pipe_container,
                               public IImage_pipe_entry,
                               public IAttribute_source {
 public:
  // `image` (may be null) must outlive the source.
  Model_attribute_source(const Image* image, int image_index);

  // The entry only for a pipeline whose container this is (so a copied
  // pipeline finds its own), the source only for the image's index.
  const IImage_pipe_entry* get_entry(const Image_pipeline* pipe) const override;
  const IAttribute_source* get_attribute_source(int image_index) const override;
  // Model attributes of a registered name, typed by their DICOM value
  // representation; 0 for other names, DICOM tags and missing attributes.
  int get_attribute(const Attribute_tag& tag, Attribute_value& value) const override;

 private:
  const Image* image_m;
  int image_index_m;
};
