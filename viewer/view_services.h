// The container of a reference-host view: its stack provider, its display
// set (every displayed image; texts at 12 points) and its calibration store,
// which holds the manual calibration of the view's active image.
#pragma once

#include "host/calibration_store.h"
#include "host/view_container.h"
#include "viewer/view_stack_provider.h"

class Viewer_view;

class View_services : public Image_view_container {
 public:
  explicit View_services(Viewer_view& view) : calibrations_m(view) {}

  IStack_provider* get_stack_provider(const Image_view* /*view*/) const override {
    return &stack_provider_m;
  }
  Calibration_store* get_calibration_store(const Image_view* /*view*/) const override {
    return &calibrations_m;
  }
  Display_set* get_display_set(const Image_view* /*view*/) const override { return &display_set_m; }

  View_stack_provider& stack_provider() { return stack_provider_m; }

 private:
  class Active_image_calibration : public Calibration_store {
   public:
    explicit Active_image_calibration(Viewer_view& view) : view_m(view) {}
    int get_calibration(double& x, double& y) const override;
    void set_calibration(double x, double y) override;
    int get_warning_position(double& fx, double& fy) const override;
    void set_warning_position(double fx, double fy) override;

   private:
    Viewer_view& view_m;
  };

  mutable View_stack_provider stack_provider_m;
  mutable Display_set display_set_m;
  mutable Active_image_calibration calibrations_m;
};
