// Never_stored<Base>: an overlay that is never stored with the image (the
// view tools, the calibration line and its warning): its stored-record
// operations do nothing and the host is told not to store it, so not even
// the common keys of the record frame are ever written for it.
//
//   class Crop_control_overlay : public Never_stored<Interactive_overlay> { ... };
//
// It adds no virtual operation, so the virtual interface keeps its order.
#pragma once

class Pipe_overlay;

template <class Base>
class Never_stored : public Base {
 public:
  using Base::Base;

 protected:
  void save_state(Pipe_overlay*) const override {}
  void restore_state(Pipe_overlay*) override {}

 private:
  int can_save_state() override { return 0; }
};
