#include "params/media_param.h"

#include <algorithm>

namespace params {

MediaParam::~MediaParam() {
  // Detach may not touch this list (the base Detach does nothing and bound
  // controls only forget the parameter), but walk a copy to be safe.
  const std::vector<MediaControl*> controls = std::move(controls_);
  controls_.clear();
  for (MediaControl* c : controls) c->Detach();
}

void MediaParam::NotifyChanged(MediaControl* source) {
  // Walk by index over the live list: a control may unlink itself or others
  // while it reacts, and one attached during the walk need not be told.
  const std::size_t n = controls_.size();
  for (std::size_t i = 0; i < n && i < controls_.size(); ++i) {
    MediaControl* c = controls_[i];
    if (c != source) c->OnParamChanged(source);
  }
}

void MediaParam::AddControl(MediaControl* control) { controls_.push_back(control); }

void MediaParam::RemoveControl(MediaControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

}  // namespace params
