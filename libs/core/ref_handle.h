#pragma once
#include <type_traits>

namespace orvan {

// The two counters of a count block. Every owner is also a holder, so for
// blocks held only by handles both counts move together.
struct PtrRefsData {
  int use_count;   // owners; the object goes when this falls to 0 or below
  int weak_count;  // holders; the block goes when this falls to 0 or below
};

// Count block shared by all handles of one object. It knows how to dispose of
// the object, so it can be released without knowing the object's type.
class PtrRefs : public PtrRefsData {
 public:
  PtrRefs(int use, int weak) : PtrRefsData{use, weak} {}
  PtrRefs(const PtrRefs&) = delete;
  PtrRefs& operator=(const PtrRefs&) = delete;

  virtual void dispose() = 0;
  virtual void destroy() { delete this; }
  virtual ~PtrRefs() = default;

  void add_ref() {
    ++use_count;
    ++weak_count;
  }
  // Drops one owner; answers the use count after the decrement.
  int release() {
    int uses = --use_count;
    if (uses <= 0) dispose();
    release_weak();
    return uses;
  }
  // Drops one holder; answers the weak count after the decrement.
  int release_weak() {
    int weak = --weak_count;
    if (weak <= 0) destroy();
    return weak;
  }
};

template <class T>
struct CheckedDeleter {
  void operator()(T* p) const {
    static_assert(sizeof(T) > 0, "deleting an incomplete type");
    delete p;
  }
};

template <class P, class D>
class PtrRefsImpl;

template <class T, class D>
class PtrRefsImpl<T*, D> : public PtrRefs {
 public:
  PtrRefsImpl(int use, int weak, T* p) : PtrRefs(use, weak), ptr_(p) {}
  void dispose() override {
    deleter_(ptr_);
    ptr_ = nullptr;
  }
  T* pointer() const { return ptr_; }

 private:
  T* ptr_;
  [[no_unique_address]] D deleter_;
};

// Shared owning handle whose count block has an identity of its own, so that
// object streams can write it and restore the same sharing when reading.
// Not thread-safe: handles of one block are used by one thread at a time.
template <class T>
class RefHandle {
 public:
  using element_type = T;
  using block_type = PtrRefsImpl<T*, CheckedDeleter<T>>;

  RefHandle() = default;
  explicit RefHandle(T* p) : object_(p), block_(p ? new block_type(1, 1, p) : nullptr) {}
  RefHandle(const RefHandle& other) : object_(other.object_), block_(other.block_) {
    if (block_) block_->add_ref();
  }
  // Carries the object pointer over unchanged (also to and from untyped handles).
  template <class U>
  explicit(!std::is_convertible_v<U*, T*>) RefHandle(const RefHandle<U>& other)
      : object_(static_cast<T*>(other.get())), block_(other.block()) {
    if (block_) block_->add_ref();
  }
  ~RefHandle() { release(); }

  RefHandle& operator=(const RefHandle& other) {
    if (other.object_ == object_) return *this;
    release();
    if (other.block_) {
      object_ = other.object_;
      block_ = other.block_;
      block_->add_ref();
    }
    return *this;
  }

  void reset(T* p = nullptr) {
    if (p == object_) return;
    release();
    if (p) {
      object_ = p;
      block_ = new block_type(1, 1, p);
    }
  }

  // Takes `p` with an existing block (as read back from a stream), or with a
  // new 1/1 block when `block` is null.
  void assign(T* p, PtrRefs* block) {
    if (p == object_) return;
    release();
    if (!p) return;
    object_ = p;
    if (block) {
      block_ = block;
      block_->add_ref();
    } else {
      block_ = new block_type(1, 1, p);
    }
  }

  // Answers the block's use count after the release, or 0 for an empty handle.
  int release() {
    PtrRefs* block = block_;
    set_null();
    return block ? block->release() : 0;
  }

  void init_null() { set_null(); }
  void set_null() {
    object_ = nullptr;
    block_ = nullptr;
  }

  T* get() const { return object_; }
  T* raw() const { return object_; }
  PtrRefs* block() const { return block_; }
  bool points_to(const T* p) const { return p == object_; }

  template <class U = T>
  std::enable_if_t<!std::is_void_v<U>, U&> operator*() const {
    return *object_;
  }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
  PtrRefs* block_ = nullptr;
};

}  // namespace orvan
