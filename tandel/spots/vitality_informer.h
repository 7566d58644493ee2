#pragma once
// Lets code that keeps plain pointers to an object between calls learn
// whether the object still lives.

#include <memory>

namespace orvan {

struct VitalityRecord {
  bool alive = true;
};

// A weak reference: tells whether the informer it came from still lives.
class VitalityToken {
 public:
  VitalityToken() = default;
  explicit VitalityToken(std::shared_ptr<const VitalityRecord> record)
      : record_(std::move(record)) {}
  bool alive() const { return record_ && record_->alive; }

 private:
  std::shared_ptr<const VitalityRecord> record_;
};

class VitalityInformer {
 public:
  VitalityInformer() = default;
  VitalityInformer(const VitalityInformer&) = delete;
  VitalityInformer& operator=(const VitalityInformer&) = delete;
  // The record outlives the informer for as long as tokens hold it.
  virtual ~VitalityInformer() {
    if (record_) record_->alive = false;
  }
  // The record is made on the first request and shared after that.
  VitalityToken vitality() const {
    if (!record_) record_ = std::make_shared<VitalityRecord>();
    return VitalityToken(record_);
  }

 protected:
  // For a derived destructor that must read as dead before its own parts go.
  void mark_dead_() const {
    if (record_) record_->alive = false;
  }

 private:
  mutable std::shared_ptr<VitalityRecord> record_;
};

}  // namespace orvan
