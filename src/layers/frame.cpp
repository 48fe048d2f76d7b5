/*
 * Computes world matrices down a node tree, parents first, because children multiply by their
 * parent's finished world.
 */
#include "layers/frame.h"

void UpdateFrame(DS_Frame& node, const core::Matrix* parent) {
  if (node.controller)
    node.controller->ComputeWorld(node);
  else
    node.world = node.local;
  if (parent) node.world = node.world * *parent;
  for (DS_Frame* child : node.children)
    if (child) UpdateFrame(*child, &node.world);
}
