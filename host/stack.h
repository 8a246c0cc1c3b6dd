// Stacks of images as the host's image library hands them out: a stack is an
// ordered run of images (slices, or the frames of a multi-frame image) with
// the scanograms (scout or localizer projections) taken with it. Each image
// of a stack is a Pyramid: its full-resolution Image (attributes and plane
// geometry, whose pixels the host may decode only when shown) and a geometry
// record that answers without decoding anything.
//
// A stack provider lends a view's stack to a user (a reference-line overlay,
// say) and withdraws it through IStack_user::release_stack when the view's
// images change; the user gives it back with IStack_provider::release.
//
// Every operation has a default that reports "absent".
#pragma once

#include <string>

#include "host/vector.h"

class Image;
class IPyramid_api;

// What a pipeline shows its image from (a Pyramid for the host's images).
class IImage_provider {
 public:
  virtual ~IImage_provider() = default;
};

// The geometry of one image as read from its header. Each getter returns 0
// when it gave a value; the frame of reference also counts when its getter
// returns 1. Spacing: [0] between rows (y), [1] between columns (x), mm.
class Geometry_record {
 public:
  virtual ~Geometry_record() = default;
  // Patient position of the centre of the first pixel, mm.
  virtual int get_position(Vector& /*position*/) const { return -1; }
  // Row direction (along x) and column direction (along y), unit vectors.
  virtual int get_orientation(Vector& /*row*/, Vector& /*column*/) const { return -1; }
  virtual int get_pixel_spacing(double& /*row_spacing*/, double& /*column_spacing*/) const {
    return -1;
  }
  virtual int get_width(int& /*width*/) const { return -1; }
  virtual int get_height(int& /*height*/) const { return -1; }
  virtual int get_frame_of_reference(std::string& /*uid*/) const { return -1; }
};

// One image of a stack.
class Pyramid : public IImage_provider {
 public:
  // The full-resolution image, or null.
  virtual Image* get_full_image() const { return nullptr; }
  // The image's geometry record, or null.
  virtual const Geometry_record* get_geometry_record() const { return nullptr; }
  // The image library's object for plug-ins (gives the base image), or null.
  virtual IPyramid_api* get_api() const { return nullptr; }
};

class Stack {
 public:
  virtual ~Stack() = default;
  // Images of the stack in stack order (0 the first); null outside.
  virtual int num_images() const { return 0; }
  virtual Pyramid* nth_image(int /*index*/) const { return nullptr; }
  // The number of scanograms taken with the stack, and each of them.
  virtual int has_scanogram() const { return 0; }
  virtual Pyramid* scanogram(int /*index*/) const { return nullptr; }
};

class IStack_user {
 public:
  virtual ~IStack_user() = default;
  // The provider withdraws `stack`, which it lent to this user; the user
  // must not touch it afterwards.
  virtual void release_stack(Stack* /*stack*/) {}
};

class IStack_provider {
 public:
  virtual ~IStack_provider() = default;
  // Lends the view's current stack to `user` (null when there is none). The
  // user holds it until it calls release or the provider calls the user's
  // release_stack.
  virtual Stack* get_stack(IStack_user* /*user*/) { return nullptr; }
  virtual void release(IStack_user* /*user*/) {}
  // Non-zero when slice `index` of the stack is known to belong to the
  // scanogram shown by the pipeline with id `pipe_id`.
  virtual int is_scout_slice(int /*index*/, int /*pipe_id*/) const { return 0; }
};
