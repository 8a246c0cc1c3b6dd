// One image of a view as the pipeline and the overlays see it: the facts and
// attributes read from its header, its plane geometry, and its pixels,
// decoded when they are first needed (an image of a stack may never be).
// It is the stack's Pyramid and its own full-resolution Image.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/image_attributes.h"
#include "host/stack.h"
#include "viewer/dicom_image_facts.h"

class Dicom_image;

class View_image : public Pyramid, public Image {
 public:
  View_image();
  View_image(const View_image&) = delete;
  View_image& operator=(const View_image&) = delete;

  // Facts of the header; they hold without decoding the pixels.
  virtual const Dicom_image_facts& facts() const = 0;
  // The decoded image, decoding it when needed; null with `error` naming
  // the file and the reason when it cannot be decoded.
  virtual std::shared_ptr<const Dicom_image> decoded(std::string& error) const = 0;
  // The decoded image if it is held now (no decoding), or null.
  virtual std::shared_ptr<const Dicom_image> decoded_if_held() const = 0;
  // Where the image comes from, for messages ("FILE" or "FILE frame N").
  virtual std::string describe() const = 0;

  // IPipe_image.
  int get_width() const override { return facts().columns_m; }
  int get_height() const override { return facts().rows_m; }
  unsigned short get_bits_per_sample(unsigned short default_value) const override;
  unsigned short get_samples_per_pixel(unsigned short default_value) const override;

  // Image: plane geometry.
  int get_position(Vector& position) const override;
  int get_orientation(Vector& row, Vector& column) const override;
  int get_pixel_spacing(double (&spacing)[2]) const override;
  int get_frame_of_reference(std::string& uid) const override;
  int get_slice_thickness(double& thickness) const override;
  int get_image_type(std::vector<std::string>& values) const override;
  int is_localizer() const override;

  // Pyramid.
  Image* get_full_image() const override { return const_cast<View_image*>(this); }
  const Geometry_record* get_geometry_record() const override { return &record_m; }

  // The virtual-3D table of the image's stack (one pair of viewing angles
  // an image, see viewer_tools.h), shared by the stack's images, and this
  // image's index in it; set by the view (view_image_virtual_3d.cpp).
  void set_virtual_3d_table(std::shared_ptr<const std::vector<float>> table, int index) const;
  bool has_virtual_3d_table() const { return virtual_3d_table_m != nullptr; }
  int get_virtual_3d_positions(std::unique_ptr<float[]>& table, unsigned& count) const override;

  // 0 MONOCHROME1, 1 MONOCHROME2, 2 colour (shown as red, green, blue).
  int photometric_code() const;
  // 1 right, 2 left, 0 none.
  int laterality_code() const;

 private:
  class Record : public Geometry_record {
   public:
    explicit Record(const View_image& image) : image_m(image) {}
    int get_position(Vector& position) const override;
    int get_orientation(Vector& row, Vector& column) const override;
    int get_pixel_spacing(double& row_spacing, double& column_spacing) const override;
    int get_width(int& width) const override;
    int get_height(int& height) const override;
    int get_frame_of_reference(std::string& uid) const override;

   private:
    const View_image& image_m;
  };
  Record record_m;
  mutable std::shared_ptr<const std::vector<float>> virtual_3d_table_m;
  mutable int virtual_3d_index_m = 0;
};
