// JList: node bookkeeping of the list; the first and last pointers stay right after every change.
#include "viewer/toolkit/JList.h"

namespace ZeltoToolKit {

void* JList::Iterator::next() {
  // After the last value, next() returns nullptr. Because a stored nullptr looks the same,
  // hasNext() is what tells the end apart.
  if (!node_) return nullptr;
  void* value = node_->value;
  node_ = node_->next;
  return value;
}

JList::~JList() { clear(); }

void JList::pushFront(void* value) {
  // The new node becomes the head. In an empty list it is also the tail.
  first_ = new Node{value, first_};
  if (!last_) last_ = first_;
  ++count_;
}

void JList::pushBack(void* value) {
  // In an empty list, pushFront sets both ends and the count.
  if (!last_) {
    pushFront(value);
    return;
  }
  last_->next = new Node{value, nullptr};
  last_ = last_->next;
  ++count_;
}

void JList::insert(std::int32_t index, void* value) {
  // A negative index counts as 0.
  if (count_ == 0 || index <= 0) {
    pushFront(value);
    return;
  }
  if (index >= count_) {
    pushBack(value);
    return;
  }
  Node* before = first_;
  // The loop stops on the node at index - 1. For example, index 2 moves once to the second node,
  // and the new node becomes the third.
  for (std::int32_t i = 1; i < index; ++i) before = before->next;
  before->next = new Node{value, before->next};
  ++count_;
}

void* JList::popFront() {
  if (!first_) return nullptr;
  Node* node = first_;
  first_ = node->next;
  // Removing the only node empties the list, so last_ must be cleared as well.
  if (!first_) last_ = nullptr;
  --count_;
  void* value = node->value;
  delete node;
  return value;
}

void* JList::removeAt(std::int32_t index) {
  if (index < 0 || index >= count_) return nullptr;
  if (index == 0) return popFront();
  Node* before = first_;
  for (std::int32_t i = 1; i < index; ++i) before = before->next;
  Node* node = before->next;
  before->next = node->next;
  // Removing the tail moves last_ back to the node before it.
  if (node == last_) last_ = before;
  --count_;
  void* value = node->value;
  delete node;
  return value;
}

bool JList::remove(const void* value) {
  Node* before = nullptr;
  for (Node* node = first_; node; before = node, node = node->next) {
    // Pointers are compared, not the values they point to, and only the first match is removed.
    if (node->value != value) continue;
    if (before) {
      before->next = node->next;
    } else {
      first_ = node->next;
    }
    if (node == last_) last_ = before;
    // If the tail is removed, last_ moves to the node before it, or to nullptr when the list
    // becomes empty.
    --count_;
    delete node;
    return true;
  }
  return false;
}

void JList::clear() {
  while (first_) {
    Node* next = first_->next;
    // Only the nodes are deleted; the stored values are not touched.
    delete first_;
    first_ = next;
  }
  last_ = nullptr;
  count_ = 0;
}

}  // namespace ZeltoToolKit
