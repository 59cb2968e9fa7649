// A singly linked list of untyped pointers; it owns its nodes, never the values they point to.
#pragma once

#include <cstdint>

namespace ZeltoToolKit {

class JList {
  struct Node {
    void* value;
    Node* next;
  };

 public:
  // Walks the list in order; valid while the list is not changed.
  class Iterator {
   public:
    bool hasNext() const { return node_ != nullptr; }
    void* next();

   private:
    friend class JList;
    explicit Iterator(Node* node) : node_(node) {}
    Node* node_;
  };

  JList() = default;
  ~JList();
  JList(const JList&) = delete;
  JList& operator=(const JList&) = delete;

  void pushFront(void* value);
  void pushBack(void* value);
  // The new value gets this index; index 0 or an empty list pushes front, an index at or past the
  // end pushes back.
  void insert(std::int32_t index, void* value);
  // First value, or nullptr when empty.
  void* popFront();
  // Value at index, or nullptr when the index is negative or past the last element.
  void* removeAt(std::int32_t index);
  // Removes the first node holding exactly this pointer.
  bool remove(const void* value);
  void clear();
  std::int32_t count() const { return count_; }
  bool isEmpty() const { return count_ == 0; }
  Iterator iterator() const { return Iterator(first_); }

 private:
  std::int32_t count_ = 0;
  Node* first_ = nullptr;
  Node* last_ = nullptr;
};

}  // namespace ZeltoToolKit
