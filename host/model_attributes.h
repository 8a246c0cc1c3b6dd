// Model attributes: facts the host keeps about an image outside its DICOM
// data set (worklist, study model ...). A pipeline's container gives for the
// pipeline an entry, and the entry for an image index an attribute source.
#pragma once

class Attribute_tag;
class Attribute_value;
class Image_pipeline;

class IAttribute_source {
 public:
  virtual ~IAttribute_source() = default;
  // Fills `value` for the tag; non-zero when it did.
  virtual int get_attribute(const Attribute_tag& /*tag*/, Attribute_value& /*value*/) const {
    return 0;
  }
};

class IImage_pipe_entry {
 public:
  virtual ~IImage_pipe_entry() = default;
  // The attribute source of the entry's image `image_index`, or null.
  virtual const IAttribute_source* get_attribute_source(int /*image_index*/) const {
    return nullptr;
  }
};

class IImage_pipe_container {
 public:
  virtual ~IImage_pipe_container() = default;
  // The container's entry for the pipeline, or null.
  virtual const IImage_pipe_entry* get_entry(const Image_pipeline* /*pipe*/) const {
    return nullptr;
  }
};
