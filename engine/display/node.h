#pragma once
// The display tree. Nodes are owned by their parent group (shared_ptr);
// everything else (tweens, timers, bodies, handlers) refers to them weakly.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace eng {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  static Color rgb(unsigned hex, float a = 1.f) {
    return {((hex >> 16) & 255) / 255.f, ((hex >> 8) & 255) / 255.f, (hex & 255) / 255.f, a};
  }
  bool operator==(const Color&) const = default;
};

struct Vec2 {
  float x = 0, y = 0;
};

struct Bounds {
  float xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  bool contains(float x, float y) const { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
  bool empty() const { return xMax < xMin || yMax < yMin; }
};

// A box grown around its centre so that each side is at least `side`.
Bounds grownTo(const Bounds& b, float side);

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 apply(float x, float y) const { return {a * x + c * y + tx, b * x + d * y + ty}; }
  Affine operator*(const Affine& o) const;  // this then o applied first: (this*o)(p) = this(o(p))
  Affine inverse() const;
  bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
  static Affine make(float x, float y, float rotationDeg, float sx, float sy);
};

enum class Blend { Normal, Add };

// How a node's alpha (with its parents' and its tint's) fades a normally
// blended picture.
//  Plain:  colour and coverage fade together (ordinary alpha blending). Half
//          faded, a yellow star over green grass is half yellow, half green:
//          it reads olive.
//  Bright: coverage follows a gentle curve of alpha and colour a gentler one,
//          so a fading picture keeps hiding what lies below for most of the
//          fade and keeps its own hue and brightness; it thins out late and
//          quickly. For particles that fade over any backdrop. An added
//          (Blend::Add) picture lays its light on by the colour's curve.
enum class Fade { Plain, Bright };

// The two weights a fade of alpha `a` (0..1) draws with: `cover`, how much of
// what lies below the picture hides, and `colour`, how much of the picture's
// own colour is laid on. Plain gives both `a`.
struct FadeWeights {
  float cover, colour;
};
FadeWeights fadeWeights(Fade f, float a);

// Properties that tweens can animate. Scale is the uniform scale: it reads xScale
// and sets xScale and yScale together.
enum class Prop { X, Y, Rotation, XScale, YScale, Alpha, Width, Height, Scale, Count };

struct TouchEvent;
class Group;
class DrawContext;

class Node : public std::enable_shared_from_this<Node> {
 public:
  virtual ~Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  float x = 0, y = 0, rotation = 0, xScale = 1, yScale = 1, alpha = 1;
  float anchorX = 0.5f, anchorY = 0.5f;
  bool isVisible = true;
  // Hit tests ignore an invisible (isVisible false or alpha 0) node unless this is set.
  bool isHitTestable = false;
  // Hit tests pass over this node and everything under it (an overlay on its way out).
  bool passesTouches = false;
  Color tint{1, 1, 1, 1};
  Blend blend = Blend::Normal;
  Fade fade = Fade::Plain;  // pictures (images, sprites) with normal blending
  std::string name;
  // A veil of an overlay that veils what lies below (Scene::veilsBelow):
  // while that overlay is at rest, everything drawn up to and including the
  // last such veil on screen is drawn from one opaque picture taken on the
  // veil's first frame at rest. Nothing under a veil moves in the meantime.
  bool freezesBelow = false;

  // Touch handler: return true to claim the touch (stops dispatch to nodes below).
  std::function<bool(const TouchEvent&)> onTouch;
  // The smallest side of the box that takes this node's touches, in content
  // units; 0 for its own box. A control or a dragged piece smaller than a
  // finger sets it: its box then grows around its centre (touchBounds). A
  // touch on the node's own picture is always its own; a touch in the grown
  // margin only goes to it over a plain surface (a node without touchMin),
  // and to the nearest of several such margins.
  float touchMin = 0;
  Bounds touchBounds() const;

  virtual const char* typeName() const = 0;
  virtual std::string assetName() const { return {}; }
  virtual std::string textValue() const { return {}; }

  // Unscaled content size (before xScale/yScale).
  virtual float width() const { return 0; }
  virtual float height() const { return 0; }
  virtual void setWidth(float) {}
  virtual void setHeight(float) {}

  float getProp(Prop p) const;
  void setProp(Prop p, float v);
  void setScale(float s) { xScale = yScale = s; }
  void setPos(float px, float py) { x = px; y = py; }
  void setAnchor(float ax, float ay) { anchorX = ax; anchorY = ay; }

  Group* parent() const { return parent_; }
  bool removed() const { return removed_; }
  // Detaches from the parent. The node is destroyed unless someone still holds it.
  void removeSelf();
  void toFront();
  void toBack();

  // Transform from local (anchor-adjusted box) space to the parent's space.
  Affine localTransform() const;
  // Transform from local space to content space (the root of the tree).
  Affine contentTransform() const;
  Vec2 localToContent(float lx, float ly) const;
  Vec2 contentToLocal(float cx, float cy) const;
  // Box of the node (and, for groups, its children) in content units.
  virtual Bounds contentBounds() const;
  // Shown: this node and every ancestor visible, and the product of alphas above 0.
  bool effectivelyVisible() const;
  // The top of the tree this node hangs in.
  const Node* root() const;

  // Tag for ownership (set on a scene's view group: the scene's name). Found by walking up.
  std::string ownerTag;
  const std::string& findOwnerTag() const;

  virtual void draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) = 0;

  // Local box in anchor space: (-anchorX*w, -anchorY*h) .. ((1-anchorX)*w, (1-anchorY)*h).
  Bounds localBox() const;

 protected:
  Node() = default;
  friend class Group;
  Group* parent_ = nullptr;
  bool removed_ = false;
};

using NodePtr = std::shared_ptr<Node>;
using NodeWeak = std::weak_ptr<Node>;

class Group : public Node {
 public:
  static std::shared_ptr<Group> create();
  ~Group() override;
  const char* typeName() const override { return "group"; }
  // Groups have no anchor: their origin is their (x, y).
  Bounds contentBounds() const override;
  float width() const override;
  float height() const override;

  template <class T>
  std::shared_ptr<T> add(std::shared_ptr<T> child) {
    insert(child);
    return child;
  }
  void insert(NodePtr child);
  void insertAt(size_t index, NodePtr child);
  void remove(Node* child);
  void clear();
  size_t numChildren() const { return children_.size(); }
  const std::vector<NodePtr>& children() const { return children_; }
  void moveToFront(Node* child);
  void moveToBack(Node* child);

  // Optional mask: an image (logical name) whose alpha limits what the group shows.
  // maskX/maskY place the mask's centre in the group's local space.
  std::string maskImage;
  float maskX = 0, maskY = 0, maskScaleX = 1, maskScaleY = 1;

  // How a group that is not fully opaque (or, for Screen, not at rest) is drawn.
  //  None:   each child is drawn with the group's alpha (pictures fade one by one
  //          and show through each other).
  //  Whole:  when the group's alpha (with its parents') is below 1, the children are
  //          drawn opaque into a picture of their own, and that picture fades: a
  //          character fading out fades as one figure.
  //  Screen: the group is drawn as the screen shows it at rest (no pose of its own,
  //          clipped to the visible area), and that picture is scaled, turned and
  //          faded by the group's pose: a scene view during a transition.
  enum class Compose { None, Whole, Screen };
  Compose compose = Compose::None;
  // With Screen: while set, the group is drawn from the picture it gave the
  // first frame it was drawn frozen, posed and faded anew each frame but not
  // drawn again: a scene leaving in a transition stays as it was left, and
  // costs one picture instead of a whole scene each frame.
  bool frozen = false;
  // Set by drawing: the frozen picture was taken over something opaque that
  // covers the screen, so at rest it hides all below it.
  bool frozenOpaque = false;
  // With Screen: only black lies below the group (the first scene, over the
  // black backdrop), so faded it is the same as drawn whole under a black
  // veil of the rest of the alpha; it is drawn so, without a picture of its own.
  bool overBlack = false;
  // Below 1: the children are drawn at this fraction of the screen's resolution
  // into a picture of their own, which is then stretched over the screen. For
  // big, soft, short-lived things (a burst of swelling, fading bubbles) whose
  // fill at full resolution would cost many screens of pixels. The children
  // should be plain pictures and shapes (no composed groups of their own).
  float resolution = 1;

  void draw(DrawContext& ctx, const Affine& parentXf, float parentAlpha) override;

 protected:
  Group() = default;
  // The children (through the mask, if any) at the given transform and alpha.
  void drawContent(DrawContext& ctx, const Affine& xf, float a);
  std::vector<NodePtr> children_;
};
using GroupPtr = std::shared_ptr<Group>;

}  // namespace eng
