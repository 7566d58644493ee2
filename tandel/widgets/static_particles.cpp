/*
 * Runs particle emitters inside a static control. Time enters through update, called by the owner
 * or, when self-timed, by a hidden child widget; the manager then moves the emitters and the
 * control is marked for redrawing. Emitters come from a skin path or directly through spawn, and
 * both ways end in the manager.
 */
#include "tandel/widgets/static_particles.h"

#include "libs/config/config_value.h"
#include "tandel/skin/skin.h"

namespace orvan::tandel {

class StaticParticles::Stepper : public Quib::Widget {
 public:
  explicit Stepper(StaticParticles& owner) : owner_(owner) {
    // The child is there only for its Update call: it is neither drawn nor hit by the mouse.
    visible = false;
    mouseVisible = false;
  }
  void Update() override {
    Widget::Update();
    if (owner_.self_timed_) owner_.update(config_dt.get());
  }

 private:
  StaticParticles& owner_;
};

StaticParticles::StaticParticles() : stepper_(std::make_unique<Stepper>(*this)) {
  set_mouse_transparent(*this, true);
  widget()->AddWidget(stepper_.get());
}

StaticParticles::StaticParticles(Control& parent)
    : BasicStatic(parent, ""), stepper_(std::make_unique<Stepper>(*this)) {
  set_mouse_transparent(*this, true);
  widget()->AddWidget(stepper_.get());
}

StaticParticles::~StaticParticles() {
  // The base's widget outlives stepper_, so the child is taken out before its memory is freed.
  widget()->RemoveWidget(stepper_.get());
  manager_.kill_all();
}

ParticleEmitter* StaticParticles::add_emitter(const std::string& path, math::Point2<int> position) {
  return add_emitter(path, math::Point2<float>(static_cast<float>(position.x()),
                                               static_cast<float>(position.y())));
}

ParticleEmitter* StaticParticles::add_emitter(const std::string& path,
                                              math::Point2<float> position) {
  Skin* skin = Skin::instance();
  // Without a skin or an image nothing is spawned, and the description is read only once the image
  // is found.
  if (skin == nullptr) return nullptr;
  std::shared_ptr<Quib::Image> image = skin->image_file_at(path);
  if (image == nullptr) return nullptr;
  return spawn(std::move(image), particle_description_at(*skin, path), position.x(), position.y());
}

ParticleEmitter* StaticParticles::spawn(std::shared_ptr<Quib::Image> image,
                                        const ParticleDescription& description, float x, float y) {
  return manager_.spawn(std::move(image), description, x, y);
}

void StaticParticles::update(float dt) {
  // Read before the step: if the last emitter ends during it, one more redraw is still needed to
  // clear its particles from the screen.
  const bool had = manager_.has_emitters();
  manager_.update(dt);
  if (had || manager_.has_emitters()) mark_dirty();
}

void StaticParticles::draw(Quib::Graphics& g) { manager_.draw(g); }

}  // namespace orvan::tandel
