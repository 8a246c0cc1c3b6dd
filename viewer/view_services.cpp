/*
 * Lets the calibration store of a view act on whichever image is active at the time of the call.
 * Nothing is cached, so a change of active image takes effect at the next call.
 */
#include "viewer/view_services.h"

#include "viewer/viewer_pipeline.h"
#include "viewer/viewer_view.h"

int View_services::Active_image_calibration::get_calibration(double& x, double& y) const {
  x = y = 0.0;
  return view_m.get_image_calibrations().get_calibration(view_m.get_active_image(), x, y);
}

void View_services::Active_image_calibration::set_calibration(double x, double y) {
  // With no pipeline for the active image the values are dropped and no update is scheduled.
  if (Viewer_pipeline* pipe = view_m.get_pipeline(view_m.get_active_image())) {
    pipe->set_manual_calibration(x, y);
    view_m.schedule_update(0);
  }
}

int View_services::Active_image_calibration::get_warning_position(double& fx, double& fy) const {
  return view_m.get_image_calibrations().get_warning_position(fx, fy);
}

void View_services::Active_image_calibration::set_warning_position(double fx, double fy) {
  view_m.get_image_calibrations().set_warning_position(fx, fy);
}
